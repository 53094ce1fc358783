#include "engine/core/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Reflect.h"

namespace eng {

using json = nlohmann::json;

namespace {

std::map<const Engine*, int> g_loading;

struct LoadGuard {
    const Engine* e;
    explicit LoadGuard(const Engine* en) : e(en) { ++g_loading[e]; }
    ~LoadGuard() { if (--g_loading[e] <= 0) g_loading.erase(e); }
};

struct PendingComp {
    Component* comp;
    const json* node;
    std::string file;
    std::string objPath;
    std::string scope;
};

// Levels of children a scene or template may nest, templates included.
constexpr int kMaxChildDepth = 64;

struct BuildCtx {
    Engine& e;
    std::map<std::string, GameObject*> ids;
    std::vector<PendingComp> comps;
    std::deque<json> keep;  // merged template documents must outlive the passes
    std::vector<GameObject*> created;
    std::vector<std::string> templates;  // the chain being expanded, outermost first
};

// A string member, or "" when absent or of another type.
std::string textOf(const json& node, const char* key) {
    if (!node.is_object()) return "";
    auto it = node.find(key);
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string objLabel(const json& node, const std::string& parentPath) {
    std::string n = node.is_object() && node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "";
    if (n.empty() && node.is_object() && node.contains("id") && node["id"].is_string()) n = "#" + node["id"].get<std::string>();
    if (n.empty()) n = "(unnamed)";
    return parentPath.empty() ? n : parentPath + "/" + n;
}

bool readNumbers(const json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!dataFloat(j[i], out[i])) return false;
    return true;
}

const char* kRange = " (numbers of at most 1e9 in size)";

class LoadReflector final : public Reflector {
public:
    LoadReflector(BuildCtx& ctx, const PendingComp& pc, bool refs) : ctx_(ctx), pc_(pc), refs_(refs) {
        stack_.push_back(pc.node);
    }
    bool loading() const override { return true; }

    void checkUnknown(const json* node, const std::set<std::string>& allowed) {
        if (!node->is_object()) return;
        for (auto it = node->begin(); it != node->end(); ++it) {
            if (allowed.count(it.key())) continue;
            if (!used_.count({node, it.key()})) fail(it.key(), "unknown field");
        }
    }

    void value(const char* n, bool& v) override {
        if (auto* j = get(n)) { if (!j->is_boolean()) fail(n, "expected true or false"); v = j->get<bool>(); }
    }
    void value(const char* n, int& v) override {
        if (auto* j = get(n)) {
            if (!j->is_number()) fail(n, "expected an integer");
            double d = j->get<double>();
            if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) fail(n, "expected an integer");
            v = (int)d;
        }
    }
    void value(const char* n, float& v) override {
        if (auto* j = get(n)) {
            if (!j->is_number()) fail(n, "expected a number");
            if (!dataFloat(*j, v)) fail(n, std::string("number out of range") + kRange);
        }
    }
    void value(const char* n, double& v) override {
        if (auto* j = get(n)) {
            if (!j->is_number()) fail(n, "expected a number");
            v = j->get<double>();
            if (!std::isfinite(v)) fail(n, "number out of range");
        }
    }
    void value(const char* n, std::string& v) override {
        if (auto* j = get(n)) { if (!j->is_string()) fail(n, "expected a string"); v = j->get<std::string>(); }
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
            if (j->is_string()) {
                std::string s = j->get<std::string>();
                if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) fail(n, "expected a colour \"#rrggbb\" or [r, g, b, a]");
                v = Color::fromHex(s);
                return;
            }
            float c[4] = {1, 1, 1, 1};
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
        const json* j = get(n);
        if (!j || !refs_) return;
        if (j->is_null()) { ref.assign(nullptr); return; }
        if (!j->is_string()) fail(n, "expected the id of an object or null");
        std::string id = j->get<std::string>();
        GameObject* target = resolve(id);
        if (!target) fail(n, "dangling reference \"" + id + "\"");
        if (!ref.assign(target)) fail(n, "object \"" + id + "\" has no " + ref.typeName());
    }
    void asset(const char* n, AssetAccess& a) override {
        const json* j = get(n);
        if (!j || refs_) return;
        if (j->is_null()) { a.clear(); return; }
        if (!j->is_string()) fail(n, std::string("expected the path of a ") + a.kind());
        std::string p = j->get<std::string>();
        if (!a.load(ctx_.e.resources(), p)) fail(n, std::string("missing ") + a.kind() + " \"" + p + "\"");
    }
    void list(const char* n, ListAccess& l) override {
        const json* j = get(n);
        if (!j) return;
        if (!j->is_array()) fail(n, "expected a list");
        if (!refs_) l.resize(j->size());
        size_t count = std::min(l.size(), j->size());
        for (size_t i = 0; i < count; ++i) {
            stack_.push_back(&(*j)[i]);
            path_.push_back(std::string(n) + "[" + std::to_string(i) + "]");
            l.element(i, *this);
            path_.pop_back();
            stack_.pop_back();
        }
    }
    void structure(const char* n, StructAccess& s) override {
        const json* j = get(n);
        if (!j) return;
        if (!j->is_object()) fail(n, "expected an object");
        stack_.push_back(j);
        if (n[0]) path_.push_back(n);
        s.reflect(*this);
        if (!refs_) checkUnknown(j, {});
        if (n[0]) path_.pop_back();
        stack_.pop_back();
    }

    void reject(const char* n, const std::string& problem) override {
        if (!refs_) fail(n, problem);
    }

    [[noreturn]] void fail(const std::string& name, const std::string& problem) {
        std::string f = pc_.comp->typeName();
        for (auto& p : path_) f += (p.empty() || p[0] == '[' ? "" : ".") + p;
        if (!name.empty()) f += "." + name;
        throw DataError(pc_.file, pc_.objPath, f, problem);
    }

private:
    const json* get(const char* name) {
        const json* cur = stack_.back();
        if (!name[0]) return cur;  // a list element
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(name);
        if (it == cur->end()) return nullptr;
        used_.insert({cur, name});
        return &*it;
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
        std::string scope = pc_.scope;
        for (;;) {
            auto it = ctx_.ids.find(scope + id);
            if (it != ctx_.ids.end()) return it->second;
            if (scope.empty()) break;
            size_t cut = scope.find_last_of('/', scope.size() - 2);
            scope = cut == std::string::npos ? "" : scope.substr(0, cut + 1);
        }
        return nullptr;
    }

    BuildCtx& ctx_;
    const PendingComp& pc_;
    bool refs_;
    std::vector<const json*> stack_;
    std::vector<std::string> path_;
    std::set<std::pair<const json*, std::string>> used_;
};

// Finds the node of a child by a path of names inside a template document.
json* findChild(json& node, const std::string& path) {
    if (path.empty()) return &node;
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    if (!node.contains("children") || !node["children"].is_array()) return nullptr;
    for (auto& c : node["children"])
        if (c.is_object() && textOf(c, "name") == head)
            return slash == std::string::npos ? &c : findChild(c, path.substr(slash + 1));
    return nullptr;
}

void fieldPose(const json& node, const char* key, Vec3& out, const std::string& file, const std::string& obj) {
    if (!node.contains(key)) return;
    float v[3];
    if (!readNumbers(node[key], v, 3)) throw DataError(file, obj, key, std::string("expected a list of 3 numbers") + kRange);
    out = {v[0], v[1], v[2]};
}

GameObject* build(BuildCtx& ctx, const json& nodeIn, Transform* parent, const std::string& scope,
                  const std::string& file, const std::string& parentPath, int depth);

GameObject* buildTemplate(BuildCtx& ctx, const json& node, Transform* parent, const std::string& scope,
                          const std::string& file, const std::string& parentPath, int depth) {
    std::string label = objLabel(node, parentPath);
    if (!node["template"].is_string()) throw DataError(file, label, "template", "expected a template path");
    std::string path = node["template"].get<std::string>();
    if (std::find(ctx.templates.begin(), ctx.templates.end(), path) != ctx.templates.end()) {
        std::string chain;
        for (auto& t : ctx.templates) chain += "\"" + t + "\" > ";
        throw DataError(file, label, "template", "template \"" + path + "\" contains itself (" + chain + "\"" + path + "\")");
    }
    std::string why;
    auto pf = ctx.e.resources().objectTemplate(path, false, &why);
    if (!pf || !pf->data)
        throw DataError(file, label, "template", why.empty() ? "missing template \"" + path + "\"" : why);
    const json& tplObject = (*pf->data)["object"];
    if (!tplObject.is_object()) throw DataError(pf->file, "", "object", "expected an object");
    ctx.keep.push_back(tplObject);
    json& doc = ctx.keep.back();
    static const std::set<std::string> known = {"template", "id", "name", "tag", "layer", "active", "position", "euler", "scale", "overrides"};
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (!known.count(it.key())) throw DataError(file, label, it.key(), "unknown field");
        if (it.key() != "template" && it.key() != "overrides" && it.key() != "id") doc[it.key()] = it.value();
    }
    if (node.contains("overrides")) {
        const json& ov = node["overrides"];
        if (!ov.is_object()) throw DataError(file, label, "overrides", "expected an object");
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            json* target = findChild(doc, it.key());
            if (!target) throw DataError(file, label, "overrides", "no child \"" + it.key() + "\" in template \"" + path + "\"");
            if (!it.value().is_object()) throw DataError(file, label, "overrides." + it.key(), "expected components by type");
            for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
                json* comp = nullptr;
                if (target->contains("components") && (*target)["components"].is_array())
                    for (auto& c : (*target)["components"])
                        if (c.is_object() && textOf(c, "type") == ct.key()) { comp = &c; break; }
                if (!comp) throw DataError(file, label, "overrides." + it.key() + "." + ct.key(), "no such component in template \"" + path + "\"");
                if (!ct.value().is_object()) throw DataError(file, label, "overrides." + it.key() + "." + ct.key(), "expected fields");
                for (auto f = ct.value().begin(); f != ct.value().end(); ++f) (*comp)[f.key()] = f.value();
            }
        }
    }
    std::string inst = node.contains("id") && node["id"].is_string() ? node["id"].get<std::string>() : "";
    std::string innerScope = scope + (inst.empty() ? "~" + std::to_string(ctx.keep.size()) : inst) + "/";
    ctx.templates.push_back(path);
    GameObject* root = build(ctx, doc, parent, innerScope, pf->file, parentPath, depth);
    ctx.templates.pop_back();
    if (!inst.empty()) {
        if (ctx.ids.count(scope + inst)) throw DataError(file, label, "id", "duplicate id \"" + inst + "\"");
        ctx.ids[scope + inst] = root;
    }
    return root;
}

GameObject* build(BuildCtx& ctx, const json& node, Transform* parent, const std::string& scope,
                  const std::string& file, const std::string& parentPath, int depth) {
    std::string label = objLabel(node, parentPath);
    if (!node.is_object()) throw DataError(file, label, "", "expected an object");
    if (depth > kMaxChildDepth)
        throw DataError(file, label, "children", "nested deeper than " + std::to_string(kMaxChildDepth) + " levels of children");
    if (node.contains("template")) return buildTemplate(ctx, node, parent, scope, file, parentPath, depth);
    static const std::set<std::string> known = {"name", "id", "tag", "layer", "active", "position", "euler", "scale", "components", "children", "dontDestroyOnLoad"};
    for (auto it = node.begin(); it != node.end(); ++it)
        if (!known.count(it.key())) throw DataError(file, label, it.key(), "unknown field");
    auto str = [&](const char* k, std::string def) {
        if (!node.contains(k)) return def;
        if (!node[k].is_string()) throw DataError(file, label, k, "expected a string");
        return node[k].get<std::string>();
    };
    auto obj = std::make_shared<GameObject>(&ctx.e, str("name", "GameObject"));
    GameObject* o = obj.get();
    ctx.e.registerObject(obj);
    ctx.created.push_back(o);
    o->tag = str("tag", "Untagged");
    o->id = str("id", "");
    if (node.contains("layer")) {
        if (!node["layer"].is_number_integer() || node["layer"].get<int>() < 0 || node["layer"].get<int>() > 31)
            throw DataError(file, label, "layer", "expected an integer from 0 to 31");
        o->layer = node["layer"].get<int>();
    }
    if (node.contains("active")) {
        if (!node["active"].is_boolean()) throw DataError(file, label, "active", "expected true or false");
        o->initActive(node["active"].get<bool>());
    }
    if (node.contains("dontDestroyOnLoad")) {
        if (!node["dontDestroyOnLoad"].is_boolean()) throw DataError(file, label, "dontDestroyOnLoad", "expected true or false");
        o->dontDestroyOnLoad = node["dontDestroyOnLoad"].get<bool>();
    }
    Vec3 p(0), e(0), s(1);
    fieldPose(node, "position", p, file, label);
    fieldPose(node, "euler", e, file, label);
    fieldPose(node, "scale", s, file, label);
    if (parent) o->transform()->setParent(parent, false);
    o->transform()->setLocalPosition(p);
    o->transform()->setLocalRotation(math::euler(e));
    o->transform()->setLocalScale(s);
    if (!o->id.empty()) {
        if (ctx.ids.count(scope + o->id)) throw DataError(file, label, "id", "duplicate id \"" + o->id + "\"");
        ctx.ids[scope + o->id] = o;
    }
    if (node.contains("components")) {
        const json& cs = node["components"];
        if (!cs.is_array()) throw DataError(file, label, "components", "expected a list");
        for (size_t i = 0; i < cs.size(); ++i) {
            const json& c = cs[i];
            std::string where = "components[" + std::to_string(i) + "]";
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                throw DataError(file, label, where, "expected an object with a \"type\"");
            std::string type = c["type"].get<std::string>();
            if (type == "Transform") throw DataError(file, label, where, "the transform is given by position, euler and scale");
            auto comp = ctx.e.types().create(type);
            if (!comp) throw DataError(file, label, where, "unknown component type \"" + type + "\"");
            if (c.contains("id")) {
                if (!c["id"].is_string()) throw DataError(file, label, type + ".id", "expected a string");
                comp->id = c["id"].get<std::string>();
            }
            if (c.contains("enabled")) {
                if (!c["enabled"].is_boolean()) throw DataError(file, label, type + ".enabled", "expected true or false");
                comp->initEnabled(c["enabled"].get<bool>());
            }
            o->addComponent(comp);
            ctx.comps.push_back({comp.get(), &c, file, label, scope});
        }
    }
    if (node.contains("children")) {
        const json& ch = node["children"];
        if (!ch.is_array()) throw DataError(file, label, "children", "expected a list");
        for (auto& c : ch) build(ctx, c, o->transform(), scope, file, label, depth + 1);
    }
    return o;
}

// Loads fields and resolves references: every data problem shows up here.
void resolveFields(BuildCtx& ctx) {
    for (auto& pc : ctx.comps) {
        LoadReflector r(ctx, pc, false);
        pc.comp->reflect(r);
        r.checkUnknown(pc.node, {"type", "id", "enabled"});
    }
    for (auto& pc : ctx.comps) {
        LoadReflector r(ctx, pc, true);
        pc.comp->reflect(r);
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
    try {
        LoadGuard guard(&e);
        fn();
    } catch (const DataError&) {
        discard(e, ctx);
        throw;
    } catch (const json::exception& ex) {
        discard(e, ctx);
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
GameObject* buildOne(Engine& e, BuildCtx& ctx, const json& doc, Transform* parent, const std::string& file, Vec3 pos,
                     Quat rot, const std::string& rename = "") {
    GameObject* root = nullptr;
    guardedBuild(e, ctx, file, [&] {
        root = build(ctx, doc, parent, "", file, "", 0);
        if (!rename.empty()) root->name = rename;
        root->transform()->setPosition(pos);
        root->transform()->setRotation(rot);
        resolveFields(ctx);
        runLoaded(ctx);
    });
    e.objectActivationChanged(root);
    return root;
}

}  // namespace

struct PreparedScene {
    explicit PreparedScene(Engine& e) : ctx{e, {}, {}, {}, {}, {}} {}
    json doc;
    BuildCtx ctx;
    std::vector<GameObject*> roots;
};

bool SceneLoader::loading(const Engine& e) { return g_loading.count(&e) != 0; }

std::shared_ptr<PreparedScene> SceneLoader::prepareJson(Engine& e, const std::string& text, const std::string& file) {
    auto p = std::make_shared<PreparedScene>(e);
    p->doc = parseJsonFile(text, file);
    const json& doc = p->doc;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw DataError(file, "", "objects", "expected {\"objects\": [...]}");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects") throw DataError(file, "", it.key(), "unknown field");
    guardedBuild(e, p->ctx, file, [&] {
        for (auto& o : doc["objects"]) p->roots.push_back(build(p->ctx, o, nullptr, "", file, "", 0));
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
    if (!tpl.data || !tpl.data->contains("object"))
        throw DataError(tpl.file, "", "object", "a template holds {\"object\": {...}}");
    BuildCtx ctx{e, {}, {}, {}, {}, {}};
    if (!tpl.path.empty()) ctx.templates.push_back(tpl.path);
    return buildOne(e, ctx, (*tpl.data)["object"], parent, tpl.file, pos, rot);
}

GameObject* SceneLoader::clone(Engine& e, GameObject* original, Vec3 pos, Quat rot, Transform* parent) {
    // Write the subtree as scene data with ids, then build it again. References
    // inside the copy point into the copy; others keep their target.
    std::map<const GameObject*, std::string> ids;
    std::map<std::string, GameObject*> external;
    std::function<void(GameObject*)> number = [&](GameObject* o) {
        ids[o] = "~" + std::to_string(ids.size());
        for (Transform* c : o->transform()->children()) number(c->gameObject());
    };
    number(original);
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
    json doc = write(original);
    BuildCtx ctx{e, {}, {}, {}, {}, {}};
    for (auto& [k, v] : external) ctx.ids[k] = v;
    return buildOne(e, ctx, doc, parent, "(copy of " + original->name + ")", pos, rot, original->name + "(Clone)");
}

json SceneLoader::dumpFields(Component* c) {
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
