/*
 * Turns scene and template data into live objects and writes objects back as JSON. A load runs in
 * stages that share one BuildCtx: build makes the objects and notes each component with its data
 * node, resolveFields loads the fields and then the references, runLoaded calls onLoaded, and
 * activation of the roots comes last. During the build, a scan of the data starts texture and mesh
 * reads ahead of the field pass. A failure while building or loading fields destroys the objects
 * created so far. clone writes a subtree as data and sends it through the same build.
 */
#include "engine/core/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Reflect.h"

namespace eng {

using json = nlohmann::json;

namespace {

// Loads in progress per engine, counted so that a load started inside another (an onLoaded that
// instantiates a template) does not end the outer one: 1, 2, then 1 again. An entry is erased at
// 0, which lets loading() test for mere presence.
std::map<const Engine*, int> g_loading;

struct LoadGuard {
    const Engine* e;
    explicit LoadGuard(const Engine* en) : e(en) { ++g_loading[e]; }
    ~LoadGuard() { if (--g_loading[e] <= 0) g_loading.erase(e); }
};

// A component that is built but not yet filled from its data. Nothing here is owned: the node and
// the strings must sit in storage that outlasts the field passes, such as the parsed document, the
// arena, a held template or BuildCtx::strings.
struct PendingComp {
    Component* comp;
    const void* type;  // comp->typeId(), noted while the component is at hand
    const DataNode* node;
    const std::string* file;
    const std::string* objPath;
    const std::string* scope;
};

// Pointers seen, in one open-addressed table: no allocation per entry.
class PointerSet {
public:
    // False when `p` was in already.
    bool insert(const void* p) {
        // Grows before the table would be more than half full, which also leaves a free slot for
        // the probe loop to stop at. With 1024 slots, the 513th pointer doubles the table.
        if ((size_ + 1) * 2 > slots_.size()) grow();
        size_t mask = slots_.size() - 1;
        // The low four bits are dropped, as they vary little between aligned addresses, and a
        // multiply and shift spread the rest. The mask works because sizes start at 1024 and
        // double, staying powers of two. A taken slot moves the probe to the next one, wrapping at
        // the end.
        for (size_t i = (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;; i = (i + 1) & mask) {
            if (slots_[i] == p) return false;
            if (!slots_[i]) {
                slots_[i] = p;
                ++size_;
                return true;
            }
        }
    }

private:
    void grow() {
        // The swap leaves the larger empty table in slots_ and the previous entries in old, so
        // insert can place them afresh under the new mask. size_ restarts at 0 because insert
        // counts them again.
        std::vector<const void*> old(std::max<size_t>(1024, slots_.size() * 2), nullptr);
        old.swap(slots_);
        size_ = 0;
        for (const void* p : old)
            if (p) insert(p);
    }
    std::vector<const void*> slots_;
    size_t size_ = 0;
};

// Notes the textures and meshes a component's data names, touching nothing:
// they are read on other threads while the scene is built, the fields are
// loaded after.
class AssetScan final : public Reflector {
public:
    explicit AssetScan(ReadAhead& ahead) : ahead_(ahead) {}
    void scan(const PendingComp& pc) {
        // A type without such fields (most of them) costs one look-up.
        auto [it, fresh] = textured_.try_emplace(pc.type, false);
        // The first component of a type is reflected in probe mode, where asset() merely notes
        // that a texture or mesh field exists, and lists and structs are entered without looking
        // at data. The answer is kept by type, so later components without such fields stop at the
        // test below.
        if (fresh) {
            probe_ = true;
            found_ = false;
            pc.comp->reflect(*this);
            probe_ = false;
            it->second = found_;
        }
        if (!it->second) return;
        // An object inactive at load (a dialog, a loading overlay) shows
        // nothing in the first frames.
        shown_ = true;
        // One inactive ancestor is enough to hide the object. The walk needs the component
        // attached and the parent set, which build has done by now.
        for (Transform* t = pc.comp->transform(); t && shown_; t = t->parent()) shown_ = t->gameObject()->activeSelf();
        // Instances of a template share its nodes: each is looked at once
        // (twice when an active one follows inactive ones).
        if (!(shown_ ? seenNodes_ : seenHiddenNodes_).insert(pc.node)) return;
        stack_.assign(1, pc.node);
        pc.comp->reflect(*this);
    }
    bool loading() const override { return true; }
    void value(const char*, bool&) override {}
    void value(const char*, int&) override {}
    void value(const char*, float&) override {}
    void value(const char*, double&) override {}
    void value(const char*, std::string&) override {}
    void value(const char*, Vec2&) override {}
    void value(const char*, Vec3&) override {}
    void value(const char*, Vec4&) override {}
    void value(const char*, Quat&) override {}
    void value(const char*, Color&) override {}
    void value(const char*, Rect&) override {}
    void reference(const char*, RefAccess&) override {}
    void asset(const char* n, AssetAccess& a) override {
        bool texture = std::strcmp(a.kind(), Texture::kKind) == 0;
        if (!texture && std::strcmp(a.kind(), Mesh::kKind) != 0) return;
        if (probe_) { found_ = true; return; }
        const DataNode* j = get(n);
        if (!j || !j->isString()) return;
        if (!texture) {
            if (seen_[0].insert(j->text()).second) ahead_.mesh(j->text());
            return;
        }
        if (seen_[1].count(j->text())) return;
        // A texture first met on a hidden object is asked for with false, and once more with true
        // if a shown object names it later; after that, hidden uses ask for nothing.
        if (shown_) seen_[1].insert(j->text());
        else if (!seenHidden_.insert(j->text()).second) return;
        ahead_.texture(j->text(), shown_);
    }
    void list(const char* n, ListAccess& l) override {
        if (probe_) { l.scratch(*this); return; }
        const DataNode* j = get(n);
        if (!j || !j->isArray()) return;
        // The component's own vector is not filled yet, so a scratch element stands in for each
        // entry of the data, and its fields are looked up in that entry.
        for (const DataNode& e : *j) {
            stack_.push_back(&e);
            l.scratch(*this);
            stack_.pop_back();
        }
    }
    void structure(const char* n, StructAccess& s) override {
        if (probe_) { s.reflect(*this); return; }
        const DataNode* j = get(n);
        if (!j || !j->isObject()) return;
        stack_.push_back(j);
        s.reflect(*this);
        stack_.pop_back();
    }

private:
    const DataNode* get(const char* name) const { return name[0] ? stack_.back()->find(name) : stack_.back(); }
    ReadAhead& ahead_;
    std::unordered_set<std::string_view> seen_[2];  // meshes, textures (of active objects)
    std::unordered_set<std::string_view> seenHidden_;  // textures of inactive ones
    PointerSet seenNodes_, seenHiddenNodes_;
    std::unordered_map<const void*, bool> textured_;  // by component type: has a texture or mesh field
    std::vector<const DataNode*> stack_;
    bool probe_ = false, found_ = false, shown_ = true;
};

// Levels of children a scene or template may nest, templates included.
constexpr int kMaxChildDepth = 64;

// State of one load, shared by its stages. Pending components point into its arena, held templates
// and strings, so it must live until the fields are loaded. ahead is declared before scan because
// scan is built with a reference to it.
struct BuildCtx {
    explicit BuildCtx(Engine& en) : e(en), ahead(en.resources()), scan(ahead) {}
    Engine& e;
    ReadAhead ahead;
    AssetScan scan;
    std::unordered_map<std::string, GameObject*> ids;
    std::vector<PendingComp> comps;
    DataArena arena;  // instances of templates: their changed nodes, sharing the rest with the template
    std::vector<std::shared_ptr<ObjectTemplate>> held;  // the templates those nodes share
    std::deque<std::string> strings;  // files, object paths and scopes the pending components name
    int expanded = 0;  // templates expanded so far: names the scope of an instance without an id
    std::vector<GameObject*> created;
    std::vector<std::string> templates;  // the chain being expanded, outermost first

    // A deque does not move its elements when it grows at the end, so the references handed out
    // here stay good for the life of the context; those into a vector would not.
    const std::string& keep(std::string s) { return strings.emplace_back(std::move(s)); }
};

// A string member, or "" when absent or of another type.
std::string_view textOf(const DataNode& node, std::string_view key) {
    const DataNode* v = node.find(key);
    return v ? v->text() : std::string_view();
}

// Builds the slash-separated path shown in error messages from the name, else "#" and the id, else
// "(unnamed)". A nameless object with id "door" under "Hall" gives "Hall/#door".
std::string objLabel(const DataNode& node, const std::string& parentPath) {
    std::string n(textOf(node, "name"));
    if (n.empty()) {
        std::string_view id = textOf(node, "id");
        if (!id.empty()) n = "#" + std::string(id);
    }
    if (n.empty()) n = "(unnamed)";
    return parentPath.empty() ? n : parentPath + "/" + n;
}

// The length must match exactly. On a bad number the earlier entries of out are already written,
// so callers read into locals and copy them on success.
bool readNumbers(const DataNode& j, float* out, size_t n) {
    if (!j.isArray() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!dataFloat(j[i], out[i])) return false;
    return true;
}

const char* kRange = " (numbers of at most 1e9 in size)";

// One per pass, reset for each component: its lists are reused.
class LoadReflector final : public Reflector {
public:
    // With refs false, assets load, lists are resized, unknown members are refused and references
    // are skipped. With refs true, references are assigned and plain values are simply read again.
    LoadReflector(BuildCtx& ctx, bool refs) : ctx_(ctx), refs_(refs) {}
    void reset(const PendingComp& pc) {
        pc_ = &pc;
        stack_.assign(1, pc.node);
        path_.clear();
        used_.clear();
    }
    bool loading() const override { return true; }

    // Fails on the first member (by name) that is neither allowed nor was
    // read since `from` in the list of read members.
    void checkUnknown(const DataNode* node, std::initializer_list<std::string_view> allowed, size_t from = 0) {
        // Members are matched by the address of their value node, which get() notes at look-up, so
        // a name counts as known when the reflect function asked for it or it is in allowed.
        for (const DataMember* m = node->membersBegin(); m != node->membersEnd(); ++m) {
            if (std::find(allowed.begin(), allowed.end(), m->name()) != allowed.end()) continue;
            if (std::find(used_.begin() + (long)from, used_.end(), &m->value) == used_.end())
                fail(std::string(m->name()), "unknown field");
        }
    }

    void value(const char* n, bool& v) override {
        if (auto* j = get(n)) { if (!j->isBool()) fail(n, "expected true or false"); v = j->boolean(); }
    }
    void value(const char* n, int& v) override {
        if (auto* j = get(n)) {
            if (!j->isNumber()) fail(n, "expected an integer");
            double d = j->number();
            // The floor test refuses 2.5 and NaN, while 3.0 passes as 3. The range test keeps the
            // cast to int defined and also stops infinities.
            if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) fail(n, "expected an integer");
            v = (int)d;
        }
    }
    void value(const char* n, float& v) override {
        if (auto* j = get(n)) {
            if (!j->isNumber()) fail(n, "expected a number");
            if (!dataFloat(*j, v)) fail(n, std::string("number out of range") + kRange);
        }
    }
    void value(const char* n, double& v) override {
        if (auto* j = get(n)) {
            if (!j->isNumber()) fail(n, "expected a number");
            v = j->number();
            if (!std::isfinite(v)) fail(n, "number out of range");
        }
    }
    void value(const char* n, std::string& v) override {
        if (auto* j = get(n)) { if (!j->isString()) fail(n, "expected a string"); v.assign(j->text()); }
    }
    void value(const char* n, Vec2& v) override { vec(n, v); }
    void value(const char* n, Vec3& v) override { vec(n, v); }
    void value(const char* n, Vec4& v) override { vec(n, v); }
    void value(const char* n, Quat& v) override {
        Vec3 e(0);
        if (auto* j = get(n)) {
            if (!readNumbers(*j, &e.x, 3)) fail(n, std::string("expected Euler angles [x, y, z]") + kRange);
            v = math::euler(e);
        }
    }
    void value(const char* n, Color& v) override {
        if (auto* j = get(n)) {
            if (j->isString()) {
                std::string s = j->str();
                if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) fail(n, "expected a colour \"#rrggbb\" or [r, g, b, a]");
                v = Color::fromHex(s);
                return;
            }
            float c[4] = {1, 1, 1, 1};
            // A list of the wrong length is refused before c is touched, so with three numbers the
            // alpha stays 1, and four are read by the second call.
            if (readNumbers(*j, c, 3) || readNumbers(*j, c, 4)) v = Color(c[0], c[1], c[2], c[3]);
            else fail(n, "expected a colour \"#rrggbb\" or [r, g, b, a]");
        }
    }
    void value(const char* n, Rect& v) override {
        if (auto* j = get(n)) {
            float r[4];
            if (!readNumbers(*j, r, 4)) fail(n, std::string("expected a rectangle [x, y, width, height]") + kRange);
            v = {r[0], r[1], r[2], r[3]};
        }
    }
    void reference(const char* n, RefAccess& ref) override {
        const DataNode* j = get(n);
        // The look-up has to come before the test of the pass: it marks the member as read, or
        // checkUnknown would report reference fields as unknown in the first pass.
        if (!j || !refs_) return;
        if (j->isNull()) { ref.assign(nullptr); return; }
        if (!j->isString()) fail(n, "expected the id of an object or null");
        std::string id = j->str();
        GameObject* target = resolve(id);
        if (!target) fail(n, "dangling reference \"" + id + "\"");
        if (!ref.assign(target)) fail(n, "object \"" + id + "\" has no " + ref.typeName());
    }
    void asset(const char* n, AssetAccess& a) override {
        const DataNode* j = get(n);
        if (!j || refs_) return;
        if (j->isNull()) { a.clear(); return; }
        if (!j->isString()) fail(n, std::string("expected the path of a ") + a.kind());
        std::string p = j->str();
        if (!a.load(ctx_.e.resources(), p)) fail(n, std::string("missing ") + a.kind() + " \"" + p + "\"");
    }
    void list(const char* n, ListAccess& l) override {
        const DataNode* j = get(n);
        if (!j) return;
        if (!j->isArray()) fail(n, "expected a list");
        if (!refs_) l.resize(j->size());
        // The first pass has just made both sizes equal; the second does not resize, so the
        // smaller one bounds the loop.
        size_t count = std::min(l.size(), j->size());
        for (size_t i = 0; i < count; ++i) {
            stack_.push_back(&(*j)[i]);
            path_.push_back({n, (long)i});
            l.element(i, *this);
            path_.pop_back();
            stack_.pop_back();
        }
    }
    void structure(const char* n, StructAccess& s) override {
        const DataNode* j = get(n);
        if (!j) return;
        if (!j->isObject()) fail(n, "expected an object");
        stack_.push_back(j);
        if (n[0]) path_.push_back({n, -1});
        // What this structure's fields read is listed after the mark.
        size_t mark = used_.size();
        s.reflect(*this);
        if (!refs_) checkUnknown(j, {}, mark);
        // This structure's entries are dropped again, so used_ does not grow with the number of
        // structures and the check of the outer level searches its own members.
        used_.resize(mark);
        if (n[0]) path_.pop_back();
        stack_.pop_back();
    }

    void reject(const char* n, const std::string& problem) override {
        if (!refs_) fail(n, problem);
    }

    [[noreturn]] void fail(const std::string& name, const std::string& problem) {
        // Spells the way to the field from path_: for a component type Car, the step {"wheels", 2}
        // and the name radius give "Car.wheels[2].radius". An index of -1 marks a structure, and a
        // list directly inside a list adds a bare "[1]" without a dot.
        std::string f = pc_->comp->typeName();
        for (auto& [field, index] : path_) {
            std::string p = field;
            if (index >= 0) p += "[" + std::to_string(index) + "]";
            f += (p.empty() || p[0] == '[' ? "" : ".") + p;
        }
        if (!name.empty()) f += "." + name;
        throw DataError(*pc_->file, *pc_->objPath, f, problem);
    }

private:
    const DataNode* get(const char* name) {
        const DataNode* cur = stack_.back();
        if (!name[0]) return cur;  // a list element
        const DataNode* v = cur->find(name);
        if (v) used_.push_back(v);
        return v;
    }
    template <int K>
    void vec(const char* n, glm::vec<K, float>& out) {
        if (auto* j = get(n)) {
            float tmp[4];
            if (!readNumbers(*j, tmp, K)) fail(n, "expected a list of " + std::to_string(K) + " numbers" + kRange);
            for (int i = 0; i < K; ++i) out[i] = tmp[i];
        }
    }
    GameObject* resolve(const std::string& id) {
        // The innermost scope first: ids of a template are local to its instance.
        const std::string& scope = *pc_->scope;
        // Each round drops the last scope segment. For scope "a/b/" and id "x" the keys tried are
        // "a/b/x", "a/x" and "x"; the search starts at len - 2 to step over the trailing slash. An
        // id with a slash, such as "door/handle", reaches into the instance whose id is door.
        size_t len = scope.size();
        for (;;) {
            key_.assign(scope, 0, len);
            key_ += id;
            auto it = ctx_.ids.find(key_);
            if (it != ctx_.ids.end()) return it->second;
            if (len == 0) break;
            size_t cut = len >= 2 ? scope.find_last_of('/', len - 2) : std::string::npos;
            len = cut == std::string::npos ? 0 : cut + 1;
        }
        return nullptr;
    }

    BuildCtx& ctx_;
    const PendingComp* pc_ = nullptr;
    bool refs_;
    std::vector<const DataNode*> stack_;
    std::vector<std::pair<const char*, long>> path_;  // fields and list indices down to the value read
    std::vector<const DataNode*> used_;  // members read, by their value node
    std::string key_;
};

// The route of child indices to a child named by a path of names inside a
// template document; false when there is none.
bool findChild(const DataNode& node, std::string_view path, std::vector<size_t>& route) {
    // An empty path leaves the route empty, which means the node itself. For "Arm/Hand", with Arm
    // at index 1 and Hand at index 0 below it, the route becomes {1, 0}. The first child with a
    // matching name decides. Nested instances are not expanded in this data, so a path does not
    // lead into their templates.
    if (path.empty()) return true;
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    const DataNode* children = node.find("children");
    if (!children || !children->isArray()) return false;
    for (size_t i = 0; i < children->size(); ++i) {
        const DataNode& c = (*children)[i];
        if (c.isObject() && textOf(c, "name") == head) {
            route.push_back(i);
            return slash == std::string_view::npos || findChild(c, path.substr(slash + 1), route);
        }
    }
    return false;
}

const DataNode& childAt(const DataNode& node, const size_t* route, size_t depth) {
    return depth == 0 ? node : childAt((*node.find("children"))[route[0]], route + 1, depth - 1);
}

// A copy of `node` with the component at `index` of the child at `route`
// replaced: only the nodes on the way are copied, the rest is shared.
DataNode withComponent(DataArena& a, const DataNode& node, const size_t* route, size_t depth, size_t index,
                       const DataNode& comp) {
    // At the end of the route the component list is rebuilt; on the way back up, each level
    // rebuilds its children list around the changed child. With route {1, 0} that is the
    // grandchild's components, then element 0, then element 1. The route and index must come from
    // a successful search, as the finds here are not tested for null.
    if (depth == 0) return a.withMember(node, "components", a.withElement(*node.find("components"), index, comp));
    const DataNode& children = *node.find("children");
    DataNode child = withComponent(a, children[route[0]], route + 1, depth - 1, index, comp);
    return a.withMember(node, "children", a.withElement(children, route[0], child));
}

template <size_t N>
bool oneOf(std::string_view key, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), key) != std::end(names);
}

void fieldPose(const DataNode& node, const char* key, Vec3& out, const std::string& file, const std::string& obj) {
    const DataNode* v = node.find(key);
    if (!v) return;
    float f[3];
    if (!readNumbers(*v, f, 3)) throw DataError(file, obj, key, std::string("expected a list of 3 numbers") + kRange);
    out = {f[0], f[1], f[2]};
}

GameObject* build(BuildCtx& ctx, const DataNode& node, Transform* parent, const std::string& scope,
                  const std::string& file, const std::string& parentPath, int depth);

GameObject* buildTemplate(BuildCtx& ctx, const DataNode& node, Transform* parent, const std::string& scope,
                          const std::string& file, const std::string& parentPath, int depth) {
    std::string label = objLabel(node, parentPath);
    const DataNode& tplField = *node.find("template");
    if (!tplField.isString()) throw DataError(file, label, "template", "expected a template path");
    std::string path = tplField.str();
    // A template whose root is itself an instance is built at the same depth, so the depth limit
    // would not stop a cycle there; the chain of paths does. Using one template several times side
    // by side is fine, since its path leaves the chain once an instance is built.
    if (std::find(ctx.templates.begin(), ctx.templates.end(), path) != ctx.templates.end()) {
        std::string chain;
        for (auto& t : ctx.templates) chain += "\"" + t + "\" > ";
        throw DataError(file, label, "template", "template \"" + path + "\" contains itself (" + chain + "\"" + path + "\")");
    }
    std::string why;
    auto pf = ctx.e.resources().objectTemplate(path, false, &why);
    if (!pf || !pf->data)
        throw DataError(file, label, "template", why.empty() ? "missing template \"" + path + "\"" : why);
    const DataNode* tplObject = pf->data->root.find("object");
    if (!tplObject || !tplObject->isObject()) throw DataError(pf->file, "", "object", "expected an object");
    // Pending components point at this template's nodes and file name, so the context holds it for
    // as long as they do.
    ctx.held.push_back(pf);
    ++ctx.expanded;
    // The instance's own fields over the template's root; the template itself is never copied whole.
    static const std::string_view known[] = {"template", "id", "name", "tag", "layer", "active", "position", "euler", "scale", "overrides"};
    // The id is left out of the merge because it names the instance in the outer scope, while doc
    // is built in the inner one. The array is large enough with node.size() entries, since members
    // are copied at most once. An instance that sets nothing of its own uses the template's node
    // as it is.
    DataMember* own = ctx.arena.members(node.size());
    size_t owned = 0;
    for (const DataMember* m = node.membersBegin(); m != node.membersEnd(); ++m) {
        if (!oneOf(m->name(), known)) throw DataError(file, label, std::string(m->name()), "unknown field");
        if (m->name() != "template" && m->name() != "overrides" && m->name() != "id") own[owned++] = *m;
    }
    DataNode doc = owned ? ctx.arena.merged(*tplObject, DataNode::object(own, owned)) : *tplObject;
    if (const DataNode* ov = node.find("overrides")) {
        if (!ov->isObject()) throw DataError(file, label, "overrides", "expected an object");
        std::vector<size_t> route;
        for (const DataMember* it = ov->membersBegin(); it != ov->membersEnd(); ++it) {
            std::string childPath(it->name());
            route.clear();
            if (!findChild(doc, childPath, route))
                throw DataError(file, label, "overrides", "no child \"" + childPath + "\" in template \"" + path + "\"");
            if (!it->value.isObject()) throw DataError(file, label, "overrides." + childPath, "expected components by type");
            for (const DataMember* ct = it->value.membersBegin(); ct != it->value.membersEnd(); ++ct) {
                // Looked up afresh for each component type, because the previous override replaced
                // doc. The route stays good, as withComponent swaps one component and leaves the
                // positions of the others alone.
                const DataNode& target = childAt(doc, route.data(), route.size());
                const DataNode* comps = target.find("components");
                size_t index = 0;
                const DataNode* comp = nullptr;
                if (comps && comps->isArray())
                    for (index = 0; index < comps->size(); ++index)
                        if ((*comps)[index].isObject() && textOf((*comps)[index], "type") == ct->name()) {
                            comp = &(*comps)[index];
                            break;
                        }
                std::string where = "overrides." + childPath + "." + std::string(ct->name());
                if (!comp) throw DataError(file, label, where, "no such component in template \"" + path + "\"");
                if (!ct->value.isObject()) throw DataError(file, label, where, "expected fields");
                DataNode changed = ctx.arena.merged(*comp, ct->value);
                doc = withComponent(ctx.arena, doc, route.data(), route.size(), index, changed);
            }
        }
    }
    std::string inst(textOf(node, "id"));
    // Keeps this instance's ids apart from those of other instances. In the outermost scope an
    // instance with id door gets "door/", and one without an id that is the third template
    // expanded gets "~3/".
    const std::string& innerScope = ctx.keep(scope + (inst.empty() ? "~" + std::to_string(ctx.expanded) : inst) + "/");
    ctx.templates.push_back(path);
    GameObject* root = build(ctx, doc, parent, innerScope, pf->file, parentPath, depth);
    ctx.templates.pop_back();
    // The outer scope learns the instance's id after the build and maps it to the template's root
    // object, so a reference to door gives that object.
    if (!inst.empty()) {
        if (ctx.ids.count(scope + inst)) throw DataError(file, label, "id", "duplicate id \"" + inst + "\"");
        ctx.ids[scope + inst] = root;
    }
    return root;
}

GameObject* build(BuildCtx& ctx, const DataNode& node, Transform* parent, const std::string& scope,
                  const std::string& file, const std::string& parentPath, int depth) {
    const std::string& label = ctx.keep(objLabel(node, parentPath));
    if (!node.isObject()) throw DataError(file, label, "", "expected an object");
    // The first object has depth 0, so 64 levels below it are accepted and a 65th is refused. An
    // instance passes its own depth on, so it adds no level.
    if (depth > kMaxChildDepth)
        throw DataError(file, label, "children", "nested deeper than " + std::to_string(kMaxChildDepth) + " levels of children");
    if (node.find("template")) return buildTemplate(ctx, node, parent, scope, file, parentPath, depth);
    static const std::string_view known[] = {"name", "id", "tag", "layer", "active", "position", "euler", "scale", "components", "children", "dontDestroyOnLoad"};
    for (const DataMember* m = node.membersBegin(); m != node.membersEnd(); ++m)
        if (!oneOf(m->name(), known)) throw DataError(file, label, std::string(m->name()), "unknown field");
    auto str = [&](const char* k, const char* def) {
        const DataNode* v = node.find(k);
        if (!v) return std::string(def);
        if (!v->isString()) throw DataError(file, label, k, "expected a string");
        return v->str();
    };
    auto flag = [&](const char* k) -> const DataNode* {
        const DataNode* v = node.find(k);
        if (v && !v->isBool()) throw DataError(file, label, k, "expected true or false");
        return v;
    };
    auto obj = std::make_shared<GameObject>(&ctx.e, str("name", "GameObject"));
    GameObject* o = obj.get();
    // The name is checked before the object exists. Once registered, the object is noted in
    // created straight away, so an error later in its data still lets discard destroy it.
    ctx.e.registerObject(obj);
    ctx.created.push_back(o);
    o->tag = str("tag", "Untagged");
    o->id = str("id", "");
    if (const DataNode* layer = node.find("layer")) {
        if (!layer->isInteger() || layer->number() < 0 || layer->number() > 31)
            throw DataError(file, label, "layer", "expected an integer from 0 to 31");
        o->layer = (int)layer->number();
    }
    if (const DataNode* active = flag("active")) o->initActive(active->boolean());
    if (const DataNode* keep = flag("dontDestroyOnLoad")) o->dontDestroyOnLoad = keep->boolean();
    Vec3 p(0), e(0), s(1);
    fieldPose(node, "position", p, file, label);
    fieldPose(node, "euler", e, file, label);
    fieldPose(node, "scale", s, file, label);
    // The parent comes first because the pose set below is local to it.
    if (parent) o->transform()->setParent(parent, false);
    o->transform()->setLocalPosition(p);
    o->transform()->setLocalRotation(math::euler(e));
    o->transform()->setLocalScale(s);
    if (!o->id.empty()) {
        // try_emplace leaves an existing entry alone and reports it, so a duplicate within one
        // scope is an error, while the same id in another instance makes a different key.
        auto [it, fresh] = ctx.ids.try_emplace(scope + o->id, o);
        if (!fresh) throw DataError(file, label, "id", "duplicate id \"" + o->id + "\"");
    }
    if (const DataNode* cs = node.find("components")) {
        if (!cs->isArray()) throw DataError(file, label, "components", "expected a list");
        for (size_t i = 0; i < cs->size(); ++i) {
            const DataNode& c = (*cs)[i];
            auto where = [&] { return "components[" + std::to_string(i) + "]"; };
            const DataNode* typeField = c.find("type");
            if (!typeField || !typeField->isString()) throw DataError(file, label, where(), "expected an object with a \"type\"");
            std::string type = typeField->str();
            if (type == "Transform") throw DataError(file, label, where(), "the transform is given by position, euler and scale");
            auto comp = ctx.e.types().create(type);
            if (!comp) throw DataError(file, label, where(), "unknown component type \"" + type + "\"");
            if (const DataNode* id = c.find("id")) {
                if (!id->isString()) throw DataError(file, label, type + ".id", "expected a string");
                comp->id = id->str();
            }
            if (const DataNode* enabled = c.find("enabled")) {
                if (!enabled->isBool()) throw DataError(file, label, type + ".enabled", "expected true or false");
                comp->initEnabled(enabled->boolean());
            }
            o->addComponent(comp);
            ctx.comps.push_back({comp.get(), comp->typeId(), &c, &file, &label, &scope});
            ctx.scan.scan(ctx.comps.back());
        }
    }
    if (const DataNode* ch = node.find("children")) {
        if (!ch->isArray()) throw DataError(file, label, "children", "expected a list");
        // Children follow the object's own components, so ctx.comps, and with it the order of the
        // onLoaded calls, runs parent before child and siblings in data order.
        for (const DataNode& c : *ch) build(ctx, c, o->transform(), scope, file, label, depth + 1);
    }
    return o;
}

// Loads fields and resolves references: every data problem shows up here.
void resolveFields(BuildCtx& ctx) {
    // The read-ahead has to be finished before the first pass, in which asset fields load those
    // paths.
    ctx.ahead.finish();
    LoadReflector fields(ctx, false);
    for (auto& pc : ctx.comps) {
        fields.reset(pc);
        pc.comp->reflect(fields);
        fields.checkUnknown(pc.node, {"type", "id", "enabled"});
    }
    // References get a pass of their own, once the components have their plain fields, assets and
    // list sizes. A bad value anywhere in the data is therefore reported before a dangling
    // reference.
    LoadReflector refs(ctx, true);
    for (auto& pc : ctx.comps) {
        refs.reset(pc);
        pc.comp->reflect(refs);
    }
}
void runLoaded(BuildCtx& ctx) {
    for (auto& pc : ctx.comps) ctx.e.safeCall("onLoaded", pc.comp, [&] { pc.comp->onLoaded(); });
}

void discard(Engine& e, BuildCtx& ctx) {
    for (GameObject* o : ctx.created) e.destroy(o);
}

// Builds under the load guard; on any problem nothing of the new objects
// stays. A JSON access the checks missed still ends as a data error.
template <class F>
void guardedBuild(Engine& e, BuildCtx& ctx, const std::string& file, F&& fn) {
    // The guard sits inside the try block, so it is gone before a handler runs: discard happens
    // when this load no longer counts as in progress.
    try {
        LoadGuard guard(&e);
        fn();
    } catch (const DataError&) {
        discard(e, ctx);
        throw;
    } catch (const json::exception& ex) {
        discard(e, ctx);
        // A DataError passes on unchanged with its file and field; a JSON error carries neither,
        // so it is given the file here.
        throw DataError(file, "", "", ex.what());
    } catch (...) {
        discard(e, ctx);
        throw;
    }
}

// ---- writing objects back as JSON ----
class WriteReflector final : public Reflector {
public:
    using RefWriter = std::function<json(GameObject*)>;
    // stack_ holds the address of root_ inside this object, so a copy would go on writing into the
    // one it came from.
    explicit WriteReflector(RefWriter w) : refWriter_(std::move(w)) { stack_.push_back(&root_); }
    bool loading() const override { return false; }
    json take() { return std::move(root_); }

    void value(const char* n, bool& v) override { put(n, v); }
    void value(const char* n, int& v) override { put(n, v); }
    void value(const char* n, float& v) override { put(n, num(v)); }
    void value(const char* n, double& v) override { put(n, numd(v)); }
    void value(const char* n, std::string& v) override { put(n, v); }
    void value(const char* n, Vec2& v) override { put(n, json::array({num(v.x), num(v.y)})); }
    void value(const char* n, Vec3& v) override { put(n, json::array({num(v.x), num(v.y), num(v.z)})); }
    void value(const char* n, Vec4& v) override { put(n, json::array({num(v.x), num(v.y), num(v.z), num(v.w)})); }
    void value(const char* n, Quat& v) override {
        Vec3 e = math::toEuler(v);
        put(n, json::array({num(e.x), num(e.y), num(e.z)}));
    }
    void value(const char* n, Color& v) override { put(n, json::array({num(v.r), num(v.g), num(v.b), num(v.a)})); }
    void value(const char* n, Rect& v) override { put(n, json::array({num(v.x), num(v.y), num(v.width), num(v.height)})); }
    void reference(const char* n, RefAccess& r) override { put(n, refWriter_(r.target())); }
    void asset(const char* n, AssetAccess& a) override {
        if (!a.isSet()) put(n, nullptr);
        else put(n, a.path());
    }
    void list(const char* n, ListAccess& l) override {
        // arr is a local that the elements push into under the empty name. It must leave the stack
        // before put, which writes into the container on top.
        json arr = json::array();
        stack_.push_back(&arr);
        for (size_t i = 0; i < l.size(); ++i) l.element(i, *this);
        stack_.pop_back();
        put(n, std::move(arr));
    }
    void structure(const char* n, StructAccess& s) override {
        json obj = json::object();
        stack_.push_back(&obj);
        s.reflect(*this);
        stack_.pop_back();
        put(n, std::move(obj));
    }

    // Going through text keeps the output short: 0.1f stored directly would widen to
    // 0.10000000149011612, while parsing "0.1" gives 0.1. JSON has no infinity or NaN, so these
    // become null.
    static json num(float v) {
        if (!std::isfinite(v)) return nullptr;
        // Shortest decimal that reads back the same float.
        return json::parse(formatFloat(v));
    }
    static json numd(double v) {
        if (!std::isfinite(v)) return nullptr;
        return json::parse(formatDouble(v));
    }

private:
    void put(const char* n, json v) {
        json* cur = stack_.back();
        if (!n[0]) cur->push_back(std::move(v));
        else (*cur)[n] = std::move(v);
    }
    json root_ = json::object();
    std::vector<json*> stack_;
    RefWriter refWriter_;
};

json vec3(Vec3 v) { return json::array({WriteReflector::num(v.x), WriteReflector::num(v.y), WriteReflector::num(v.z)}); }

// Builds one object tree at a pose, loads its fields and wakes it.
GameObject* buildOne(Engine& e, BuildCtx& ctx, const DataNode& doc, Transform* parent, const std::string& file, Vec3 pos,
                     Quat rot, const std::string& rename = "") {
    GameObject* root = nullptr;
    guardedBuild(e, ctx, file, [&] {
        root = build(ctx, doc, parent, ctx.keep(""), ctx.keep(file), "", 0);
        if (!rename.empty()) root->name = rename;
        // pos and rot replace the root's pose from the data, so they are set after build has
        // attached the parent and applied that pose; the scale from the data stays.
        root->transform()->setPosition(pos);
        root->transform()->setRotation(rot);
        resolveFields(ctx);
        runLoaded(ctx);
    });
    // Activation waits until this load's guard is gone and the fields, references and onLoaded
    // calls are done.
    e.objectActivationChanged(root);
    return root;
}

}  // namespace

// A scene that is built but not yet woken. doc is declared before ctx and so destroyed after it,
// because the pending components in ctx point into the document's nodes.
struct PreparedScene {
    explicit PreparedScene(Engine& e) : ctx(e) {}
    std::shared_ptr<DataDoc> doc;
    BuildCtx ctx;
    std::vector<GameObject*> roots;
};

bool SceneLoader::loading(const Engine& e) { return g_loading.count(&e) != 0; }

std::shared_ptr<PreparedScene> SceneLoader::prepareJson(Engine& e, const std::string& text, const std::string& file) {
    auto p = std::make_shared<PreparedScene>(e);
    p->doc = parseDataFile(text, file);
    const DataNode& doc = p->doc->root;
    const DataNode* objects = doc.find("objects");
    if (!objects || !objects->isArray()) throw DataError(file, "", "objects", "expected {\"objects\": [...]}");
    for (const DataMember* m = doc.membersBegin(); m != doc.membersEnd(); ++m)
        if (m->name() != "objects") throw DataError(file, "", std::string(m->name()), "unknown field");
    guardedBuild(e, p->ctx, file, [&] {
        const std::string& scope = p->ctx.keep("");
        const std::string& label = p->ctx.keep(file);
        for (const DataNode& o : *objects) p->roots.push_back(build(p->ctx, o, nullptr, scope, label, "", 0));
        resolveFields(p->ctx);
    });
    return p;
}

std::shared_ptr<PreparedScene> SceneLoader::prepareFile(Engine& e, const std::string& relativeFile) {
    std::string full = e.resources().resolve(relativeFile);
    std::string text;
    if (full.empty() || !Resources::readFile(full, text)) throw DataError(relativeFile, "", "", "cannot read the file");
    return prepareJson(e, text, relativeFile);
}

const std::vector<GameObject*>& SceneLoader::roots(const PreparedScene& p) { return p.roots; }

// onLoaded runs on the components of all roots before the first root is activated, so activation
// code finds the whole scene loaded. A second call would run onLoaded again.
void SceneLoader::wake(Engine& e, PreparedScene& p) {
    runLoaded(p.ctx);
    for (GameObject* r : p.roots) e.objectActivationChanged(r);
}

void SceneLoader::loadJson(Engine& e, const std::string& text, const std::string& file) {
    auto p = prepareJson(e, text, file);
    wake(e, *p);
}

void SceneLoader::loadFile(Engine& e, const std::string& relativeFile) {
    auto p = prepareFile(e, relativeFile);
    wake(e, *p);
}

GameObject* SceneLoader::instantiate(Engine& e, const ObjectTemplate& tpl, Vec3 pos, Quat rot, Transform* parent) {
    const DataNode* object = tpl.data ? tpl.data->root.find("object") : nullptr;
    if (!object) throw DataError(tpl.file, "", "object", "a template holds {\"object\": {...}}");
    BuildCtx ctx(e);
    // The chain starts with this template's own path, so a template that contains itself is caught
    // at the first nested use, not one level later.
    if (!tpl.path.empty()) ctx.templates.push_back(tpl.path);
    return buildOne(e, ctx, *object, parent, tpl.file, pos, rot);
}

GameObject* SceneLoader::clone(Engine& e, GameObject* original, Vec3 pos, Quat rot, Transform* parent) {
    // Write the subtree as scene data with ids, then build it again. References
    // inside the copy point into the copy; others keep their target.
    std::map<const GameObject*, std::string> ids;
    std::map<std::string, GameObject*> external;
    std::function<void(GameObject*)> number = [&](GameObject* o) {
        // The right side is evaluated first, so the original becomes "~0", its first child "~1"
        // and so on, depth first.
        ids[o] = "~" + std::to_string(ids.size());
        for (Transform* c : o->transform()->children()) number(c->gameObject());
    };
    number(original);
    // Gives null for an empty reference, the copy's id for a target within the subtree, and a
    // made-up "~ext0", "~ext1" and so on for one outside. An outside target met before gets its
    // earlier id back, so external holds it once.
    auto refw = [&](GameObject* t) -> json {
        if (!t) return nullptr;
        auto it = ids.find(t);
        if (it != ids.end()) return it->second;
        std::string id = "~ext" + std::to_string(external.size());
        for (auto& [k, v] : external)
            if (v == t) return k;
        external[id] = t;
        return id;
    };
    std::function<json(GameObject*)> write = [&](GameObject* o) {
        json n = json::object();
        n["name"] = o->name;
        n["id"] = ids[o];
        n["tag"] = o->tag.str();
        n["layer"] = o->layer;
        n["active"] = o->activeSelf();
        n["position"] = vec3(o->transform()->localPosition());
        n["euler"] = vec3(o->transform()->localEulerAngles());
        n["scale"] = vec3(o->transform()->localScale());
        json comps = json::array();
        for (auto& c : o->components()) {
            // The pose already stands on the object's node, and build refuses a component of type
            // Transform. Components being destroyed are not copied.
            if (dynamic_cast<Transform*>(c.get()) || c->isDestroying()) continue;
            WriteReflector w(refw);
            c->reflect(w);
            json f = w.take();
            f["type"] = c->typeName();
            if (!c->enabled()) f["enabled"] = false;
            comps.push_back(std::move(f));
        }
        n["components"] = std::move(comps);
        json kids = json::array();
        for (Transform* c : o->transform()->children())
            if (!c->gameObject()->isDestroying()) kids.push_back(write(c->gameObject()));
        n["children"] = std::move(kids);
        return n;
    };
    BuildCtx ctx(e);
    // The JSON tree is a temporary, so its content is copied into the arena, where the nodes live
    // as long as ctx.
    DataNode doc = ctx.arena.copy(write(original));
    // Outside targets are entered as known ids before the build, so the reference pass finds them
    // by the same look-up as the objects of the copy.
    for (auto& [k, v] : external) ctx.ids[k] = v;
    return buildOne(e, ctx, doc, parent, "(copy of " + original->name + ")", pos, rot, original->name + "(Clone)");
}

json SceneLoader::dumpFields(Component* c) {
    // References are written as the target's path, where clone writes ids; a dead target becomes
    // null.
    WriteReflector w([](GameObject* t) -> json {
        if (!t || t->isDead()) return nullptr;
        return t->path();
    });
    c->reflect(w);
    return w.take();
}

json SceneLoader::dumpObject(const GameObject* o) {
    json n = json::object();
    n["path"] = o->path();
    n["name"] = o->name;
    n["tag"] = o->tag.str();
    n["layer"] = o->layer;
    n["active"] = o->activeSelf();
    n["activeInHierarchy"] = o->activeInHierarchy();
    // Position and Euler angles come from the world-space getters while the scale is local, unlike
    // in clone, which writes the local pose throughout.
    n["position"] = vec3(o->transform()->position());
    n["euler"] = vec3(o->transform()->eulerAngles());
    n["scale"] = vec3(o->transform()->localScale());
    json comps = json::array();
    for (auto& c : o->components()) {
        if (dynamic_cast<Transform*>(c.get())) continue;
        json cj = json::object();
        cj["type"] = c->typeName();
        cj["enabled"] = c->enabled();
        cj["fields"] = dumpFields(c.get());
        comps.push_back(std::move(cj));
    }
    n["components"] = std::move(comps);
    return n;
}

}  // namespace eng
