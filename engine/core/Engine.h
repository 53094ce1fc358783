#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Clock.h"
#include "engine/core/Gui.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Physics.h"
#include "engine/core/Platform.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/SceneChanges.h"
#include "engine/core/Settings.h"
#include "engine/core/Systems.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "engine/core/TypeRegistry.h"

namespace eng {

class Camera;
class AudioSource;
struct PreparedScene;

// Hooks for engine subsystems outside core (the ad SDK's event queue, host
// messages): called at the input step of every frame.
using FrameHook = std::function<void()>;

// The world and the frame loop. One per process in the game; tests make as
// many as they like.
class Engine {
public:
    explicit Engine(std::unique_ptr<Platform> platform = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- services ----
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Prefs& prefs() { return prefs_; }
    Log& log() { return log_; }
    Platform& platform() { return *platform_; }
    Settings& settings() { return settings_; }
    Random& random() { return random_; }
    Resources& resources() { return resources_; }
    Tweens& tweens() { return tweens_; }
    Gui& gui() { return gui_; }
    TypeRegistry& types() { return types_; }
    Clock& clock() { return clock_; }
    MovedTransforms& moved() { return moved_; }
    RenderRegistry& renderables() { return renderables_; }

    IPhysics* physics() { return physics_.get(); }
    void setPhysics(std::unique_ptr<IPhysics> p) { physics_ = std::move(p); }
    IRenderer* renderer() { return renderer_.get(); }
    void setRenderer(std::unique_ptr<IRenderer> r) { renderer_ = std::move(r); }
    // Off: frames are not drawn (a headless run that only writes a screenshot
    // at the end draws that one picture).
    void setDrawFrames(bool on) { drawFrames_ = on; }
    IAudio* audio() { return audio_.get(); }
    void setAudio(std::unique_ptr<IAudio> a) { audio_ = std::move(a); }
    void addInputHook(FrameHook h) { inputHooks_.push_back(std::move(h)); }

    // Time scale is process-wide.
    void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
    float timeScale() const { return time_.timeScale; }
    float deltaTime() const { return time_.deltaTime; }

    // ---- objects ----
    GameObject* createObject(const std::string& name, Transform* parent = nullptr);
    // Instantiates a template (by path) or a copy of an object.
    GameObject* instantiate(const std::string& templatePath, Vec3 pos, Quat rot, Transform* parent = nullptr);
    GameObject* instantiate(const ObjectTemplate& tpl, Vec3 pos, Quat rot, Transform* parent = nullptr);
    GameObject* instantiate(GameObject* original, Vec3 pos, Quat rot, Transform* parent = nullptr);
    // Destroyed at the end of the frame (or after delay seconds of game time).
    void destroy(GameObject* obj, float delay = 0);
    void destroy(Component* c);

    // Active objects only.
    GameObject* find(const std::string& name) const;
    GameObject* findWithTag(const std::string& tag) const;
    // Newest first.
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    template <class T> T* findObjectOfType() const;
    template <class T> std::vector<T*> findObjectsOfType() const;

    // Every object alive, creation order.
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }
    std::vector<GameObject*> roots() const;

    // Live audio sources, creation order (for audio back-ends).
    const std::vector<AudioSource*>& audioSources();
    // For routines: a behaviour that now has running routines.
    void routinesStarted(Behaviour* b);

    // The scene's main camera: the first enabled camera marked main.
    Camera* mainCamera() const;
    // The enabled cameras by depth (equal depths in the order they came), into `out`.
    void camerasByDepth(std::vector<Camera*>& out) const;

    // ---- scenes ----
    // Loads after the frame; the last request of a frame wins.
    void loadScene(const std::string& name);
    // Loads now (start-up, tests). Throws DataError on bad data; false when no such scene.
    bool loadSceneNow(const std::string& name);
    // The same in two steps, so that the start-up reads and checks its first
    // scene on another thread while the window opens: prepareScene builds the
    // objects and loads their fields without waking them (null when there is
    // no such scene; throws DataError), enterScene tears the current scene
    // down and wakes them. While prepareScene runs nothing else may use this
    // engine; the window and GL context are not part of it.
    std::shared_ptr<PreparedScene> prepareScene(const std::string& name);
    void enterScene(const std::string& name, const std::shared_ptr<PreparedScene>& next);
    const std::string& sceneName() const { return sceneName_; }
    // Scene file for a name: the settings' scene variants map, else scenes/NAME.json.
    std::string sceneFile(const std::string& name) const;
    bool sceneExists(const std::string& name) const;
    // Loads objects from a scene file into the current scene (tests, tools).
    void loadObjectsFromFile(const std::string& file);
    void loadObjectsFromJson(const std::string& json, const std::string& fileLabel);

    // ---- the frame ----
    // One frame with the given unscaled frame time.
    void frame(double frameTime);
    unsigned long long frameCount() const { return time_.frameCount; }
    bool quitRequested() const { return platform_->quitRequested(); }
    // Guard for hooks: catches and logs what escapes.
    template <class F> void safeCall(const char* what, Component* c, F&& fn) {
        try {
            fn();
        } catch (const std::exception& ex) {
            reportHookError(what, c, ex.what());
        } catch (...) {
            reportHookError(what, c, "unknown exception");
        }
    }
    void reportHookError(const char* what, Component* c, const char* message);
    void logEngine(LogLevel l, const std::string& text) { log_.write(l, LogSource::Engine, text); }

    // ---- internals for components and systems ----
    void componentAdded(Component* c);
    void objectActivationChanged(GameObject* obj);
    void tagChanged(GameObject* obj, const std::string& oldTag);
    unsigned long long nextSerial() { return ++serial_; }
    // Behaviour currently running a hook (for diagnostics).
    std::string dumpJson() const;  // the --dump document without extras
    // For loaders: adds a built object (with its transform) to the world.
    void registerObject(std::shared_ptr<GameObject> obj);

private:
    void activateTree(GameObject* obj);
    void refreshActive(GameObject* obj);
    void deactivateTree(GameObject* obj);
    void runStarts();
    void pointerHooks();
    void resumeRoutines();
    void advanceAnimations(float dt);
    void endOfFrame();
    void destroyNow(GameObject* obj);
    void sweepDead();
    void destroyComponentNow(Component* c);
    void unloadScene();

    Time time_;
    Input input_;
    Prefs prefs_;
    Log log_;
    std::unique_ptr<Platform> platform_;
    Settings settings_;
    Random random_;
    Resources resources_;
    Tweens tweens_;
    Gui gui_;
    TypeRegistry types_;
    Clock clock_;
    MovedTransforms moved_;
    RenderRegistry renderables_;
    std::unique_ptr<IPhysics> physics_;
    std::unique_ptr<IRenderer> renderer_;
    bool drawFrames_ = true;
    std::unique_ptr<IAudio> audio_;
    std::vector<FrameHook> inputHooks_;

    std::vector<std::shared_ptr<GameObject>> objects_;
    // Objects by tag in creation order; "Untagged", which nearly every object
    // has, is not listed (finding it walks the scene).
    std::unordered_map<std::string, std::vector<GameObject*>> tagged_;
    void indexTag(GameObject* obj, const std::string& tag, bool add);
    std::vector<std::shared_ptr<Component>> pendingDestroyComponents_;
    // Objects marked for destruction, and the oldest one torn down since the
    // last sweep: the end of the frame looks at these, not at every object.
    std::vector<std::shared_ptr<GameObject>> marked_;
    unsigned long long oldestDead_ = ~0ull;
    struct Delayed { Ref<GameObject> obj; double at; };
    std::vector<Delayed> delayedDestroy_;
    std::vector<GameObject*> scratchObjects_;
    std::vector<std::shared_ptr<Component>> scratch_;
    std::vector<std::weak_ptr<Component>> pendingStart_;  // enabled, not started yet
    std::vector<std::weak_ptr<Component>> tickers_;       // animations, animators, timers, audio sources
    // Creation order. The weak reference tells a freed behaviour; the pointer
    // saves taking a reference per hook.
    struct ListedBehaviour {
        std::weak_ptr<Component> ref;
        Behaviour* b;
    };
    std::vector<ListedBehaviour> behaviours_;
    size_t behavioursSwept_ = 0;
    // The behaviours whose update, lateUpdate and onGUI the frame calls.
    std::vector<ListedBehaviour> updaters_, laters_, guiHooks_;
    // Those with pointer hooks: without any, the pointer's ray is not cast.
    std::vector<ListedBehaviour> pointerHooked_;
    template <class Call>
    void runHook(std::vector<ListedBehaviour>& list, unsigned char absent, const char* what, Call&& call);
    std::vector<ListedBehaviour> routineOwners_;
    std::vector<std::weak_ptr<Component>> cameras_;
    std::vector<AudioSource*> audioScratch_;
    std::string sceneName_;
    std::string pendingScene_;
    Ref<GameObject> pointerOver_, pointerPressed_;
    bool hasPendingScene_ = false;
    bool destroyPending_ = false;
    unsigned long long serial_ = 0;
};

template <class T>
T* Engine::findObjectOfType() const {
    for (auto& o : objects_)
        if (o->activeInHierarchy() && !o->isDestroying())
            if (auto* c = o->getComponent<T>()) return c;
    return nullptr;
}
template <class T>
std::vector<T*> Engine::findObjectsOfType() const {
    std::vector<T*> out;
    for (auto& o : objects_)
        if (o->activeInHierarchy() && !o->isDestroying())
            for (auto* c : o->getComponents<T>()) out.push_back(c);
    return out;
}

// Registers the core component types (cameras, renderers, audio, animation, canvas).
void registerEngineTypes(TypeRegistry& reg);

}  // namespace eng
