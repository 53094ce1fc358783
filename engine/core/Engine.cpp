/*
 * Runs the object world and drives it frame by frame. New objects and components are registered in
 * creation order and sorted into working lists such as behaviours, tickers and cameras, which
 * frame() then walks in fixed stages: input, time, starts, physics, update, routines, animations,
 * late update, drawing. Destruction and scene changes are requested at any moment but carried out
 * in endOfFrame(), so the stages before it work on objects that are marked, not gone. Weak
 * references guard the working lists, and dead entries are dropped as the lists are walked.
 */
#include "engine/core/Engine.h"

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <typeindex>

#include "engine/core/CanvasInput.h"
#include "engine/core/Components.h"
#include "engine/core/SceneLoader.h"

namespace eng {

namespace {
// The ticking kinds are final classes: the exact type is the only match, told
// without the RTTI walk of a cast, for every ticker a frame several times.
template <class T>
T* exactly(Component* c) {
    // A class derived from T would carry another type id and be missed by the comparison below, so
    // T has to be final.
    static_assert(std::is_final_v<T>);
    return c->typeId() == T::staticTypeId() ? static_cast<T*>(c) : nullptr;
}

Engine* g_screenEngine = nullptr;  // read by Screen (the platform's surface)
}

// With no engine alive the size falls back to 1280 by 720, so layout code can ask at any time.
int Screen::width() { return g_screenEngine ? g_screenEngine->platform().screenWidth() : 1280; }
int Screen::height() { return g_screenEngine ? g_screenEngine->platform().screenHeight() : 720; }
int Screen::displayWidth() { return g_screenEngine ? g_screenEngine->platform().displayWidth() : 1280; }
int Screen::displayHeight() { return g_screenEngine ? g_screenEngine->platform().displayHeight() : 720; }

Engine::Engine(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {
    // A null platform is replaced here, which lets the rest of the engine use platform_ without a
    // check.
    if (!platform_) platform_ = std::make_unique<HeadlessPlatform>();
    // The engine built last answers for Screen. The destructor clears the pointer only if it still
    // names that engine, so an older engine going away does not cut off a newer one.
    g_screenEngine = this;
    resources_.setLog(&log_);
    registerEngineTypes(types_);
}

Engine::~Engine() {
    // Tear the world down with hooks, so components leave their systems cleanly.
    for (auto& o : objects_) o->dontDestroyOnLoad = false;
    // unloadScene() spares roots flagged dontDestroyOnLoad, hence the flags cleared above. It has
    // to come before the resets below, since the hooks it runs may still reach physics, renderer
    // or audio.
    unloadScene();
    physics_.reset();
    renderer_.reset();
    audio_.reset();
    if (g_screenEngine == this) g_screenEngine = nullptr;
}

// The component may be null, as it is for engine stages such as "physics" or "render"; the message
// then carries just the stage and the text. With a component it reads like: Exception in update of
// TYPE on "NAME": text.
void Engine::reportHookError(const char* what, Component* c, const char* message) {
    log_.write(LogLevel::Error, LogSource::Engine,
               std::string("Exception in ") + what + (c ? std::string(" of ") + c->typeName() : "") +
                   (c && c->gameObject() ? " on \"" + c->gameObject()->name + "\"" : "") + ": " + message);
}

// ---- objects ----
void Engine::registerObject(std::shared_ptr<GameObject> obj) {
    // The serial comes first because indexTag() below sorts by it.
    obj->serial_ = nextSerial();
    auto t = std::make_shared<Transform>();
    t->owner_ = obj.get();
    t->engine_ = this;
    obj->transform_ = t.get();
    // The transform takes the front of the component list and is linked by hand; it does not pass
    // through componentAdded().
    obj->components_.insert(obj->components_.begin(), t);
    indexTag(obj.get(), obj->tag, true);
    objects_.push_back(std::move(obj));
}

// Keeps, per tag, a list of objects sorted by serial, so lookups by tag meet the oldest first.
// Untagged objects are left out, as they would form one huge list. An object's serial must not
// change while it is listed, or the binary search on removal would miss it.
void Engine::indexTag(GameObject* obj, const std::string& tag, bool add) {
    static const std::string kUntagged = "Untagged";
    if (tag == kUntagged) return;
    auto bySerial = [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; };
    if (add) {
        auto& l = tagged_[tag];
        l.insert(std::upper_bound(l.begin(), l.end(), obj, bySerial), obj);
        return;
    }
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return;
    auto& l = it->second;
    auto at = std::lower_bound(l.begin(), l.end(), obj, bySerial);
    if (at != l.end() && *at == obj) l.erase(at);
    // An emptied list is removed with its key, so tags that come and go leave nothing behind in
    // the map.
    if (l.empty()) tagged_.erase(it);
}

// Called once obj->tag already holds the new value, which is why the old one is passed in. A dead
// object has left the index in destroyNow() and must not be put back, for the index holds raw
// pointers.
void Engine::tagChanged(GameObject* obj, const std::string& oldTag) {
    if (obj->isDead()) return;
    indexTag(obj, oldTag, false);
    indexTag(obj, obj->tag, true);
}

GameObject* Engine::createObject(const std::string& name, Transform* parent) {
    auto obj = std::make_shared<GameObject>(this, name);
    GameObject* raw = obj.get();
    registerObject(obj);
    if (parent) raw->transform()->setParent(parent, false);
    // Activation follows parenting, so the object's active state is worked out with its parent in
    // place.
    objectActivationChanged(raw);
    return raw;
}

// Sorts a new component into the lists the frame walks. A behaviour gets its own serial and one
// entry per hook list; each entry pairs a weak reference with a raw pointer, and the pointer may
// be followed only after the reference is found not expired. Other components are listed only if
// they are cameras or need ticking.
void Engine::componentAdded(Component* c) {
    if (c->isBehaviour()) {
        auto* b = static_cast<Behaviour*>(c);
        b->serial_ = nextSerial();
        std::weak_ptr<Component> ref = std::static_pointer_cast<Component>(c->sharedSelf());
        behaviours_.push_back({ref, b});
        updaters_.push_back({ref, b});
        laters_.push_back({ref, b});
        guiHooks_.push_back({ref, b});
        if (b->hasPointerHooks()) pointerHooked_.push_back({ref, b});
        // The full list serves only a failed scene load: it is swept when it has doubled.
        if (behaviours_.size() > 2 * behavioursSwept_ + 64) {
            // If the last sweep left 100 entries, the next comes when the list reaches 265. The
            // fixed 64 keeps a small list from being swept at nearly each addition.
            std::erase_if(behaviours_, [](const ListedBehaviour& e) { return e.ref.expired() || e.b->isDead(); });
            behavioursSwept_ = behaviours_.size();
        }
    } else {
        // What a class of component is, found once per class: a level adds thousands.
        enum Role : unsigned char { Plain, IsCamera, Ticks };
        thread_local std::unordered_map<std::type_index, Role> roles;
        // The key is the dynamic type, so the casts below run on the first component of each class
        // alone; later ones reuse the stored role. try_emplace starts the entry as Plain, which
        // stands if no cast matches.
        auto [it, fresh] = roles.try_emplace(std::type_index(typeid(*c)), Plain);
        if (fresh) {
            if (dynamic_cast<Camera*>(c)) it->second = IsCamera;
            else if (dynamic_cast<Animation*>(c) || dynamic_cast<Animator*>(c) || dynamic_cast<MessageTimer*>(c) ||
                     dynamic_cast<AudioSource*>(c))
                it->second = Ticks;
        }
        if (it->second == IsCamera) cameras_.push_back(std::static_pointer_cast<Component>(c->sharedSelf()));
        else if (it->second == Ticks) tickers_.push_back(std::static_pointer_cast<Component>(c->sharedSelf()));
    }
    if (SceneLoader::loading(*this)) return;  // the loader activates when done
    GameObject* o = c->gameObject();
    // On an object that is already active the new component gets its awake and onEnable here,
    // before the caller goes on.
    if (o && o->activeInHierarchy()) objectActivationChanged(o);
}

void Engine::refreshActive(GameObject* obj) {
    obj->hierActive_ = obj->computeActiveInHierarchy();
    for (Transform* k : obj->transform_->children()) refreshActive(k->gameObject());
}

// Brings the hooks in line with the object's present state. The active flags of the whole subtree
// are refreshed before a hook runs; while a scene is loading that is all that happens, and the
// hooks are left to the loader.
void Engine::objectActivationChanged(GameObject* obj) {
    if (!obj || obj->isDead()) return;
    refreshActive(obj);
    if (SceneLoader::loading(*this)) return;
    bool active = obj->activeInHierarchy() && !obj->isDestroying();
    if (active) activateTree(obj);
    else deactivateTree(obj);
}

// Walks the tree from parent to child. On each object the awake hooks of its components all come
// before the first onEnable, so an onEnable can count on its siblings being awake. Calling it
// again is harmless to components already up to date, since awoken_ and enabledCalled_ record what
// was sent.
void Engine::activateTree(GameObject* obj) {
    if (!obj->activeInHierarchy() || obj->isDestroying()) return;
    obj->awakeDone_ = true;
    // Snapshot: hooks may add components or children.
    std::vector<std::shared_ptr<Component>> comps = obj->components_;
    for (auto& c : comps) {
        // Tested anew for each component, because the hook just run may have destroyed a component
        // or switched the object off.
        if (c->isDestroying() || !obj->activeInHierarchy()) continue;
        if (!c->awoken_) {
            // Set before the call: an awake that triggers activation of the same object again must
            // not be awoken twice.
            c->awoken_ = true;
            safeCall("awake", c.get(), [&] { c->awake(); });
        }
    }
    for (auto& c : comps) {
        if (c->isDestroying() || !obj->activeInHierarchy()) continue;
        // enabled_ is what is wanted, enabledCalled_ is the last hook sent. A difference between
        // them sends one hook, and equal values send none.
        if (c->enabled_ && !c->enabledCalled_) {
            c->enabledCalled_ = true;
            // Queued at each enabling until started_ is set, so one behaviour may be queued twice;
            // runStarts() skips the second entry.
            if (c->isBehaviour() && !static_cast<Behaviour*>(c.get())->started_) pendingStart_.push_back(c);
            safeCall("onEnable", c.get(), [&] { c->onEnable(); });
        } else if (!c->enabled_ && c->enabledCalled_) {
            c->enabledCalled_ = false;
            safeCall("onDisable", c.get(), [&] { c->onDisable(); });
        }
    }
    // A copy, since hooks in the children may reparent objects and change the list under the loop.
    std::vector<Transform*> kids = obj->transform_->children();
    for (Transform* k : kids)
        if (k->gameObject()->activeSelf_) activateTree(k->gameObject());
}

// Sends the onDisable hooks still owed, parent before children. enabledCalled_ is cleared before
// the call, so a nested deactivation does not send the hook again.
void Engine::deactivateTree(GameObject* obj) {
    std::vector<std::shared_ptr<Component>> comps = obj->components_;
    bool active = obj->activeInHierarchy() && !obj->isDestroying();
    for (auto& c : comps) {
        bool want = active && c->enabled_ && !c->isDestroying();
        if (!want && c->enabledCalled_) {
            c->enabledCalled_ = false;
            safeCall("onDisable", c.get(), [&] { c->onDisable(); });
        }
        // A routine dies with its object's activity.
        if (!active && c->isBehaviour()) static_cast<Behaviour*>(c.get())->stopAllRoutines();
    }
    if (active) return;
    std::vector<Transform*> kids = obj->transform_->children();
    for (Transform* k : kids) deactivateTree(k->gameObject());
}

// Marks now, kills at the end of the frame. Once destroying_ is set on the subtree, find() and the
// tag lookups pass over it, while its memory and hooks stay until endOfFrame().
void Engine::destroy(GameObject* obj, float delay) {
    if (!obj || obj->isDestroying()) return;
    if (delay > 0) {
        // Due by game time, so timeScale stretches the wait: asked at time 10 with delay 2.5, the
        // object is marked at the end of the first frame whose time is at least 12.5. The Ref lets
        // the object die earlier by other means.
        delayedDestroy_.push_back({Ref<GameObject>(obj), time_.time + delay});
        return;
    }
    std::function<void(GameObject*)> mark = [&](GameObject* o) {
        o->destroying_ = true;
        // A child marked earlier by itself is entered again with its parent; endOfFrame() skips
        // entries that are already dead.
        marked_.push_back(std::static_pointer_cast<GameObject>(o->sharedSelf()));
        // The physics drops its colliders before the next step.
        moved_.mark(o->transform_, 1u << unsigned(Watcher::Physics));
        for (Transform* k : o->transform_->children()) mark(k->gameObject());
    };
    mark(obj);
    destroyPending_ = true;
}

void Engine::destroy(Component* c) {
    if (!c || c->isDestroying()) return;
    if (dynamic_cast<Transform*>(c)) return;  // the transform goes with its object
    c->destroying_ = true;
    if (c->owner_) moved_.mark(c->owner_->transform_, 1u << unsigned(Watcher::Physics));
    // The shared reference keeps the component alive until endOfFrame() has run its last hooks and
    // taken it off its object.
    pendingDestroyComponents_.push_back(std::static_pointer_cast<Component>(c->sharedSelf()));
    destroyPending_ = true;
}

// Ends a component: onDisable if it was enabled, then onDestroy if it was ever awoken, then its
// routines. A component that never woke gets neither hook.
void Engine::destroyComponentNow(Component* c) {
    if (c->isDead()) return;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        safeCall("onDisable", c, [&] { c->onDisable(); });
    }
    if (c->awoken_) safeCall("onDestroy", c, [&] { c->onDestroy(); });
    if (c->isBehaviour()) {
        auto* b = static_cast<Behaviour*>(c);
        b->stopAllRoutines();
        // A coroutine may not be destroyed while it is executing, and a routine can bring about
        // the end of its own behaviour. Such a running slot is kept here, handle and all.
        for (auto& s : b->routines_)
            if (s->handle && !s->running) { s->handle.destroy(); s->handle = {}; }
        b->routines_.erase(std::remove_if(b->routines_.begin(), b->routines_.end(),
                                          [](auto& s) { return !s->running; }),
                           b->routines_.end());
    }
    c->dead_ = true;
}

// Drops dead objects from objects_ in one pass. With serials 3, 5, 8, 9 and 8 the oldest dead, the
// search starts at 8 and the first two are not touched. The value ~0 means nothing died since the
// last sweep.
void Engine::sweepDead() {
    if (oldestDead_ == ~0ull) return;
    // The list is in creation order: nothing older than the oldest dead one moves.
    auto from = std::lower_bound(objects_.begin(), objects_.end(), oldestDead_,
                                 [](const std::shared_ptr<GameObject>& o, unsigned long long s) { return o->serial_ < s; });
    objects_.erase(std::remove_if(from, objects_.end(), [](auto& o) { return o->isDead(); }), objects_.end());
    oldestDead_ = ~0ull;
}

// Kills an object at once, children first, then its own components in list order. The object stays
// in objects_ until sweepDead(), so raw pointers held by a caller looping over several objects
// remain valid meanwhile.
void Engine::destroyNow(GameObject* obj) {
    if (obj->isDead()) return;
    obj->destroying_ = true;
    oldestDead_ = std::min(oldestDead_, obj->serial_);
    // Each child takes itself out of the parent's children_ as it dies, so the loop needs a copy.
    std::vector<Transform*> kids = obj->transform_->children();
    for (Transform* k : kids) destroyNow(k->gameObject());
    std::vector<std::shared_ptr<Component>> comps = obj->components_;
    for (auto& c : comps) {
        c->destroying_ = true;
        destroyComponentNow(c.get());
    }
    // The tracker and the tag index must let go of the object before its memory can be released by
    // the sweep.
    moved_.forget(obj->transform_);
    indexTag(obj, obj->tag, false);
    if (obj->transform_->parent_) {
        auto& sib = obj->transform_->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), obj->transform_), sib.end());
        obj->transform_->parent_ = nullptr;
        obj->transform_->invalidateWorld();
    }
    obj->dead_ = true;
}

GameObject* Engine::find(const std::string& name) const {
    for (auto& o : objects_)
        if (o->name == name && !o->isDestroying() && o->activeInHierarchy()) return o.get();
    return nullptr;
}
// Gives the oldest active object with the tag. A tag without an entry has no objects, so the
// answer is immediate; only "Untagged", which is not indexed, needs the walk over all objects.
GameObject* Engine::findWithTag(const std::string& tag) const {
    if (auto it = tagged_.find(tag); it != tagged_.end()) {
        for (GameObject* o : it->second)
            if (!o->isDestroying() && o->activeInHierarchy()) return o;
        return nullptr;
    }
    if (tag != "Untagged") return nullptr;
    for (auto& o : objects_)
        if (o->tag == tag && !o->isDestroying() && o->activeInHierarchy()) return o.get();
    return nullptr;
}
// Newest first, the reverse of findWithTag(): with two matches, the object findWithTag() returns
// is the last one here.
std::vector<GameObject*> Engine::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    if (auto it = tagged_.find(tag); it != tagged_.end()) {
        for (auto o = it->second.rbegin(); o != it->second.rend(); ++o)
            if (!(*o)->isDestroying() && (*o)->activeInHierarchy()) out.push_back(*o);
        return out;
    }
    if (tag != "Untagged") return out;
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        if ((*it)->tag == tag && !(*it)->isDestroying() && (*it)->activeInHierarchy()) out.push_back(it->get());
    return out;
}
// In creation order. Objects marked for destruction but not yet dead are included, unlike in
// find().
std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform_->parent() && !o->isDead()) out.push_back(o.get());
    return out;
}

// The first listed camera that is flagged main and active wins, so a second main camera takes over
// only when the first is off or gone. The cast needs no check because componentAdded() lists
// nothing but cameras here.
Camera* Engine::mainCamera() const {
    for (auto& w : cameras_)
        if (auto c = w.lock()) {
            auto* cam = static_cast<Camera*>(c.get());
            if (!cam->isDead() && !cam->isDestroying() && cam->isMain && cam->isActiveAndEnabled()) return cam;
        }
    return nullptr;
}
void Engine::camerasByDepth(std::vector<Camera*>& out) const {
    out.clear();
    for (auto& w : cameras_)
        if (auto c = w.lock()) {
            auto* cam = static_cast<Camera*>(c.get());
            if (!cam->isDead() && !cam->isDestroying() && cam->isActiveAndEnabled()) out.push_back(cam);
        }
    // A handful of cameras, sorted in place every frame: stable_sort would
    // take a buffer from the heap each time.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) std::swap(out[j], out[j - 1]);
}

// Returns a reference to a shared buffer that the next call refills, so it should not be kept.
// Disabled and inactive sources are included; the reader has to tell them apart.
const std::vector<AudioSource*>& Engine::audioSources() {
    audioScratch_.clear();
    for (auto& w : tickers_)
        if (auto c = w.lock())
            if (!c->isDead())
                if (auto* a = exactly<AudioSource>(c.get())) audioScratch_.push_back(a);
    return audioScratch_;
}

void Engine::routinesStarted(Behaviour* b) {
    // The flag keeps a behaviour from being listed twice. resumeRoutines() clears it when the
    // behaviour has no routines left, and the next start lists it again.
    if (b->listedForRoutines_) return;
    b->listedForRoutines_ = true;
    routineOwners_.push_back({std::static_pointer_cast<Component>(b->sharedSelf()), b});
}

GameObject* Engine::instantiate(const std::string& templatePath, Vec3 pos, Quat rot, Transform* parent) {
    auto pf = resources_.objectTemplate(templatePath);
    if (!pf) return nullptr;
    return instantiate(*pf, pos, rot, parent);
}
// Bad data in a template is logged and yields null, so game code has to expect a null result but
// no DataError.
GameObject* Engine::instantiate(const ObjectTemplate& tpl, Vec3 pos, Quat rot, Transform* parent) {
    try {
        return SceneLoader::instantiate(*this, tpl, pos, rot, parent);
    } catch (const DataError& e) {
        logEngine(LogLevel::Error, e.what());
        return nullptr;
    }
}
GameObject* Engine::instantiate(GameObject* original, Vec3 pos, Quat rot, Transform* parent) {
    if (!original || original->isDead()) return nullptr;
    try {
        return SceneLoader::clone(*this, original, pos, rot, parent);
    } catch (const DataError& e) {
        logEngine(LogLevel::Error, e.what());
        return nullptr;
    }
}

// ---- scenes ----
std::string Engine::sceneFile(const std::string& name) const {
    // Scene variants: a setting "scene:NAME" names the file that plays it.
    std::string file = settings_.getString("scene:" + name, name);
    // With the setting "scene:Level1" holding "Level1_hard", the scene Level1 is read from
    // scenes/Level1_hard.json; without it the name itself is the file.
    return "scenes/" + file + ".json";
}
bool Engine::sceneExists(const std::string& name) const {
    if (name.empty() || !Resources::safeRelative(sceneFile(name))) return false;
    std::string full = resources_.resolve(sceneFile(name));
    std::error_code ec;  // a name too long for the file system is just absent
    return !full.empty() && std::filesystem::is_regular_file(full, ec);
}

// Only notes the wish; the switch happens in endOfFrame(). Of several calls in one frame the last
// one counts.
void Engine::loadScene(const std::string& name) {
    pendingScene_ = name;
    hasPendingScene_ = true;
}

void Engine::unloadScene() {
    // Destroyed hooks of the old scene run before any creation hook of the new one.
    auto rootOf = [](GameObject* o) {
        while (o->transform_->parent()) o = o->transform_->parent()->gameObject();
        return o;
    };
    // Collected before the first destroyNow(), because its hooks may create objects and so move
    // objects_ under a loop.
    std::vector<GameObject*> doomedRoots;
    for (auto& o : objects_)
        if (!o->transform_->parent() && !rootOf(o.get())->dontDestroyOnLoad) doomedRoots.push_back(o.get());
    for (GameObject* r : doomedRoots) destroyNow(r);
    marked_.clear();
    sweepDead();
    delayedDestroy_.clear();
    tweens_.stopAll();
    if (physics_) physics_->clear();
    if (audio_) audio_->clear();
}

// Returns false if the scene does not exist. A DataError from reading it passes through to the
// caller.
bool Engine::loadSceneNow(const std::string& name) {
    auto next = prepareScene(name);
    if (!next) return false;
    enterScene(name, next);
    return true;
}

std::shared_ptr<PreparedScene> Engine::prepareScene(const std::string& name) {
    if (!sceneExists(name)) return nullptr;
    // The new scene is read and checked in full first: bad data leaves the
    // current scene as it was.
    return SceneLoader::prepareFile(*this, sceneFile(name));
}

// Swaps the worlds. The prepared roots wear dontDestroyOnLoad during the unload so that it passes
// them by; only those that were given the flag here lose it again, so a root that has it from its
// own data keeps it.
void Engine::enterScene(const std::string& name, const std::shared_ptr<PreparedScene>& next) {
    if (!next) return;
    std::vector<GameObject*> spared;
    for (GameObject* r : SceneLoader::roots(*next))
        if (!r->dontDestroyOnLoad) {
            r->dontDestroyOnLoad = true;
            spared.push_back(r);
        }
    unloadScene();
    for (GameObject* r : spared) r->dontDestroyOnLoad = false;
    sceneName_ = name;
    // Last, so that whatever runs on waking finds the old scene gone and the new name in place.
    SceneLoader::wake(*this, *next);
}

void Engine::loadObjectsFromFile(const std::string& file) { SceneLoader::loadFile(*this, file); }
void Engine::loadObjectsFromJson(const std::string& json, const std::string& label) {
    SceneLoader::loadJson(*this, json, label);
}

// ---- the frame ----
void Engine::runStarts() {
    // Objects activated by a start start in the same frame.
    for (int pass = 0; pass < 100 && !pendingStart_.empty(); ++pass) {
        // Each pass takes the whole queue and empties it before running starts, so a start may
        // queue others for the next pass. After 100 passes the rest waits for the next frame,
        // which bounds objects that keep creating objects.
        scratch_.clear();
        for (auto& w : pendingStart_)
            if (auto c = w.lock()) scratch_.push_back(std::move(c));
        pendingStart_.clear();
        // Enabling order may differ from creation order; sorting by serial makes starts follow
        // creation within a pass.
        std::sort(scratch_.begin(), scratch_.end(), [](auto& a, auto& b) {
            return static_cast<Behaviour*>(a.get())->serial_ < static_cast<Behaviour*>(b.get())->serial_;
        });
        for (size_t i = 0; i < scratch_.size(); ++i) {
            auto c = scratch_[i];
            auto* b = static_cast<Behaviour*>(c.get());
            // A behaviour that is inactive here leaves the queue unstarted. Enabling it later
            // queues it again, since started_ is still false.
            if (b->started_ || b->isDead() || b->isDestroying() || !b->isActiveAndEnabled()) continue;
            b->started_ = true;
            safeCall("start", b, [&] { b->start(); });
        }
    }
}

void Engine::pointerHooks() {
    if (!physics_) return;
    // Stays null when there is no main camera or input is blocked, so the object last under the
    // pointer still gets its onPointerExit.
    GameObject* over = nullptr;
    if (Camera* cam = mainCamera(); cam && !input_.blocked()) {
        // With no behaviour to tell, nothing is under the pointer (the ray crosses
        // the whole level); the world is left as the cast would have left it.
        std::erase_if(pointerHooked_, [](const ListedBehaviour& e) { return e.ref.expired() || e.b->isDead(); });
        RaycastHit hit;
        if (pointerHooked_.empty()) physics_->prepareQueries();
        else if (physics_->raycast(cam->screenPointToRay(input_.primaryPosition()), hit) && hit.gameObject)
            over = hit.gameObject;
    }
    auto send = [&](GameObject* o, void (Behaviour::*hook)()) {
        if (!o || o->isDestroying()) return;
        // Copied with references held, so a hook may add or remove components of the object during
        // the round.
        scratch_.assign(o->components_.begin(), o->components_.end());
        for (auto& c : scratch_)
            if (c->isBehaviour() && c->isActiveAndEnabled()) {
                auto* b = static_cast<Behaviour*>(c.get());
                safeCall("pointer hook", b, [&] { (b->*hook)(); });
            }
    };
    GameObject* was = pointerOver_.get();
    // The hooks go out on a change only, exit of the old object before enter of the new.
    if (was != over) {
        send(was, &Behaviour::onPointerExit);
        send(over, &Behaviour::onPointerEnter);
        pointerOver_ = Ref<GameObject>(over);
    }
    if (input_.primaryDown() && over) {
        pointerPressed_ = Ref<GameObject>(over);
        send(over, &Behaviour::onPointerDown);
    }
    if (input_.primaryUp()) {
        GameObject* pressed = pointerPressed_.get();
        if (pressed) {
            send(pressed, &Behaviour::onPointerUp);
            // A click needs press and release on the same object. If the pointer slid off in
            // between, the pressed object gets onPointerUp alone.
            if (pressed == over) send(pressed, &Behaviour::onPointerClick);
        }
        pointerPressed_.reset();
    }
}

void Engine::resumeRoutines() {
    // Told freed or idle without taking a reference; each is held only while its
    // routines are looked at (what a resume frees is dead by then and passed over).
    size_t live = 0;
    // Packs the list in place: with owners A, B, C and B idle, C moves to the second slot and live
    // ends at 2.
    for (size_t i = 0; i < routineOwners_.size(); ++i) {
        ListedBehaviour& e = routineOwners_[i];
        if (e.ref.expired() || e.b->isDead()) continue;
        if (e.b->routines_.empty()) {
            e.b->listedForRoutines_ = false;
            continue;
        }
        if (live != i) routineOwners_[live] = std::move(e);
        ++live;
    }
    routineOwners_.resize(live);
    // By index: a resume may start routines of others, which join at the end.
    for (size_t k = 0; k < live; ++k) {
        std::shared_ptr<Component> c = routineOwners_[k].ref.lock();
        if (!c) continue;
        auto* b = static_cast<Behaviour*>(c.get());
        if (b->isDead()) continue;
        // Counted once, so routines this behaviour starts during the loop wait for the next frame.
        // The second bound in the loop covers a list that has shrunk meanwhile.
        size_t n = b->routines_.size();
        for (size_t i = 0; i < n && i < b->routines_.size(); ++i) {
            Behaviour::RoutineSlot* s = b->routines_[i].get();
            if (s->stopped || !s->handle || s->handle.done() || s->running) continue;
            if (s->frameQueued >= time_.frameCount) continue;  // waits last at least one frame
            auto& pr = s->handle.promise();
            bool ready = false;
            switch (pr.wait) {
                case Routine::WaitKind::GameTime: ready = time_.time >= pr.until; break;
                case Routine::WaitKind::Realtime: ready = time_.unscaledTime >= pr.until; break;
                case Routine::WaitKind::Frame: ready = true; break;
                case Routine::WaitKind::Predicate: {
                    bool r = false;
                    // An empty condition counts as met. r starts false, so the routine goes on
                    // waiting unless the condition yields true.
                    safeCall("routine condition", b, [&] { r = !pr.ready || pr.ready(); });
                    ready = r;
                    break;
                }
                case Routine::WaitKind::None: ready = true; break;
            }
            if (ready) b->resumeSlot(*s);
        }
        // Drop finished and stopped routines (never from inside themselves).
        auto& v = b->routines_;
        // Handles are destroyed and nulled first, then the slots without a handle are erased. A
        // slot still running keeps its handle and its place.
        for (auto& s : v)
            if (!s->running && s->handle && (s->stopped || s->handle.done())) { s->handle.destroy(); s->handle = {}; }
        v.erase(std::remove_if(v.begin(), v.end(), [](auto& s) { return !s->running && !s->handle; }), v.end());
    }
}

// Packs tickers_ and collects the active ones in one pass, then advances the collected ones. The
// second loop works on held references, so what it triggers may add or kill tickers.
void Engine::advanceAnimations(float dt) {
    tweens_.update(dt);
    scratch_.clear();
    size_t live = 0;
    for (auto& w : tickers_) {
        auto c = w.lock();
        if (!c || c->isDead()) continue;
        tickers_[live++] = w;
        // Sources stay listed but are not advanced here: the audio stage of frame() looks after
        // them with unscaled time.
        if (exactly<AudioSource>(c.get())) continue;
        if (c->enabled_ && !c->isDestroying() && c->gameObject()->activeInHierarchy()) scratch_.push_back(std::move(c));
    }
    tickers_.resize(live);
    for (auto& c : scratch_) {
        if (c->isDead()) continue;
        if (auto* a = exactly<Animation>(c.get())) safeCall("animation", a, [&] { a->advance(dt); });
        else if (auto* an = exactly<Animator>(c.get())) safeCall("animator", an, [&] { an->advance(dt); });
        else if (auto* m = exactly<MessageTimer>(c.get())) safeCall("message timer", m, [&] { m->advance(dt); });
    }
}

// Calls one hook on a whole list while packing it in place. Entries leave for good if the
// behaviour is gone or its emptyHooks_ has the given bit; those not started or not active stay
// listed and are just not called.
template <class Call>
void Engine::runHook(std::vector<ListedBehaviour>& list, unsigned char absent, const char* what, Call&& call) {
    const size_t listed = list.size();
    size_t kept = 0;
    for (size_t i = 0; i < listed; ++i) {
        // By index: a hook may add behaviours, and the list may move.
        Behaviour* b = list[i].b;
        if (list[i].ref.expired() || b->isDead() || (b->emptyHooks_ & absent)) continue;
        if (kept != i) list[kept] = std::move(list[i]);
        ++kept;
        if (b->started_ && b->isActiveAndEnabled()) safeCall(what, b, [&] { call(b); });
    }
    // Removes the gap between the kept entries and those added during the walk. With 5 listed, 3
    // kept and 2 added, entries 3 and 4 go and the newcomers close up behind the kept ones, still
    // in creation order.
    list.erase(list.begin() + (long)kept, list.begin() + (long)listed);
}

void Engine::frame(double frameTime) {
    if (frameTime < 0) frameTime = 0;
    // 1. Input, then SDK events and host messages.
    time_.frameCount++;
    // Caps the step that game code sees, so one long stall does not become a huge step.
    // unscaledTime below still adds the full frame time and keeps pace with the clock.
    float unscaled = (float)std::min<double>(frameTime, Time::kMaxFrameTime);
    input_.beginFrame((float)frameTime);
    // By index, as an input hook may register another one.
    for (size_t i = 0; i < inputHooks_.size(); ++i) safeCall("input hook", nullptr, inputHooks_[i]);
    safeCall("canvas input", nullptr, [&] { updateCanvasInput(*this); });

    // 2. Time.
    time_.unscaledDeltaTime = unscaled;
    time_.unscaledTime += frameTime;
    // A 0.02 s frame at timeScale 0.5 gives a step of 0.01. At 0 the game time stands still, while
    // realtime waits in resumeRoutines() go on.
    time_.deltaTime = unscaled * time_.timeScale;
    time_.time += time_.deltaTime;
    clock_.advance(frameTime);

    // 3. Start.
    runStarts();

    // 4. Physics.
    if (physics_) safeCall("physics", nullptr, [&] { physics_->simulate(time_.deltaTime); });

    // Pointer hooks of the object under the primary pointer.
    pointerHooks();

    // 5. Update, creation order.
    // Each hook has its list of behaviours, in creation order, walked in place:
    // thousands of short-lived behaviours (skid marks) cost a check each, not
    // a reference taken and dropped per hook. A behaviour leaves a hook's list
    // once it was found not to have that hook. Those added during a hook have
    // not started: they wait for the next frame.
    runHook(updaters_, Behaviour::kNoUpdate, "update", [](Behaviour* b) { b->update(); });

    // 6. Routines.
    resumeRoutines();

    // 7. Tweens, animations, animators.
    advanceAnimations(time_.deltaTime);

    // 8. Late update.
    runHook(laters_, Behaviour::kNoLateUpdate, "lateUpdate", [](Behaviour* b) { b->lateUpdate(); });

    // 9. GUI hooks (headless too), then cameras and the GUI pass are drawn.
    gui_.beginFrame(&input_, platform_->screenHeight());
    runHook(guiHooks_, Behaviour::kNoGUI, "onGUI", [this](Behaviour* b) {
        gui_.beginBehaviour();
        b->onGUI();
    });
    gui_.beginBehaviour();
    if (renderer_ && drawFrames_) safeCall("render", nullptr, [&] { renderer_->render(*this); });
    // Both branches pass the full frameTime, neither capped nor scaled, so sound keeps its real
    // length when the game is slowed or paused.
    if (audio_) {
        safeCall("audio", nullptr, [&] { audio_->update(*this, frameTime); });
    } else {
        // No audio back-end: sources still run their course.
        for (auto& w : tickers_)
            if (auto c = w.lock())
                if (auto* a = exactly<AudioSource>(c.get())) a->advance(frameTime);
    }

    // 10. End of frame.
    endOfFrame();
}

// Does the work put off during the frame, in an order that matters: delayed destroys that are due
// are marked first and so die in this same call, and the old scene is tidied before a new one is
// entered.
void Engine::endOfFrame() {
    for (size_t i = 0; i < delayedDestroy_.size();) {
        if (GameObject* o = delayedDestroy_[i].obj.get(); !o) {
            delayedDestroy_.erase(delayedDestroy_.begin() + i);
        } else if (time_.time >= delayedDestroy_[i].at) {
            destroy(o);
            delayedDestroy_.erase(delayedDestroy_.begin() + i);
        } else {
            ++i;
        }
    }
    if (destroyPending_) {
        // Cleared, and the lists moved out, before the hooks run: what an onDestroy hook asks to
        // destroy goes into fresh lists and waits for the end of the next frame.
        destroyPending_ = false;
        auto comps = std::move(pendingDestroyComponents_);
        pendingDestroyComponents_.clear();
        for (auto& c : comps) {
            destroyComponentNow(c.get());
            if (GameObject* o = c->gameObject()) {
                // The component leaves its object's list only after its last hooks, so they can
                // still find it among its siblings.
                auto& v = o->components_;
                v.erase(std::remove(v.begin(), v.end(), c), v.end());
            }
        }
        // In creation order, as the objects are listed.
        auto doomed = std::move(marked_);
        marked_.clear();
        // A parent takes its children down with it, so a later entry may be dead already and is
        // skipped below.
        std::sort(doomed.begin(), doomed.end(), [](auto& a, auto& b) { return a->serial_ < b->serial_; });
        for (auto& o : doomed)
            if (!o->isDead()) destroyNow(o.get());
        sweepDead();
    }
    if (hasPendingScene_) {
        hasPendingScene_ = false;
        // A copy, because hooks run during the switch may call loadScene() and overwrite
        // pendingScene_. The flag was cleared above for the same reason: such a new request
        // survives until the next frame.
        std::string name = pendingScene_;
        bool loaded = false;
        if (!sceneExists(name)) {
            logEngine(LogLevel::Error, "Scene \"" + name + "\" does not exist; staying in \"" + sceneName_ + "\"");
        } else {
            try {
                loaded = loadSceneNow(name);
            } catch (const DataError& e) {
                logEngine(LogLevel::Error, std::string(e.what()) + "; staying in \"" + sceneName_ + "\"");
            }
        }
        if (!loaded) {
            // The scene that asked goes on: it takes down what it put up for the load.
            std::vector<std::shared_ptr<Component>> live;
            // References are gathered before the first hook, since onSceneLoadFailed may add
            // behaviours and behaviours_ could then move.
            for (auto& e : behaviours_)
                if (auto c = e.ref.lock()) live.push_back(std::move(c));
            for (auto& c : live) {
                auto* b = static_cast<Behaviour*>(c.get());
                if (!b->isDead() && b->isActiveAndEnabled()) safeCall("onSceneLoadFailed", b, [&] { b->onSceneLoadFailed(name); });
            }
        }
    }
    prefs_.commit();
    log_.flush();
}

}  // namespace eng

#include <nlohmann/json.hpp>

namespace eng {

// Writes the state of the world as one line of JSON. Times pass through the engine's own number
// formatting and are parsed back, so they carry the value that formatting gives.
std::string Engine::dumpJson() const {
    using json = nlohmann::json;
    json d = json::object();
    d["frame"] = time_.frameCount;
    d["time"] = json::parse(formatDouble(time_.time));
    d["timeScale"] = json::parse(formatFloat(time_.timeScale));
    d["scene"] = sceneName_;
    json prefs = json::object();
    for (auto& [k, v] : prefs_.all()) {
        if (auto* i = std::get_if<int32_t>(&v)) prefs[k] = *i;
        else if (auto* f = std::get_if<float>(&v)) prefs[k] = std::isfinite(*f) ? json::parse(formatFloat(*f)) : json(nullptr);
        else prefs[k] = std::get<std::string>(v);
    }
    d["prefs"] = std::move(prefs);
    json objs = json::array();
    for (auto& o : objects_)
        if (!o->isDead()) objs.push_back(SceneLoader::dumpObject(o.get()));
    d["objects"] = std::move(objs);
    json log = json::array();
    for (auto& l : log_.entries())
        log.push_back({{"level", Log::levelName(l.level)}, {"source", l.source == LogSource::Game ? "game" : "engine"}, {"text", l.text}});
    d["log"] = std::move(log);
    json calls = json::array();
    for (auto& c : platform_->calls()) {
        json cj = {{"call", c.call}};
        if (!c.arg.empty()) cj["arg"] = c.arg;
        calls.push_back(std::move(cj));
    }
    d["platform"] = std::move(calls);
    // The store may hold any bytes; the dump always comes out as valid JSON.
    return d.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace eng
