#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng {

class Collider;
struct Collision;

// Game logic: a component with per-frame hooks, timed routines and named
// messages. Hooks are called by the engine in the order of the frame.
class Behaviour : public Component {
public:
    ~Behaviour() override;
    bool isBehaviour() const override { return true; }
    // Told exactly by each class's HAULER_COMPONENT; one without it may have them.
    bool hasPointerHooks() const override { return true; }

    // Hooks (awake, onEnable, onDisable, onDestroy come from Component).
    virtual void start() {}
    // The empty hooks tell the engine so, and it stops calling them.
    virtual void update() { emptyHooks_ |= kNoUpdate; }
    virtual void lateUpdate() { emptyHooks_ |= kNoLateUpdate; }
    virtual void onGUI() { emptyHooks_ |= kNoGUI; }
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(Collider*) {}
    virtual void onTriggerExit(Collider*) {}
    // Pointer hooks for the object under the primary pointer.
    virtual void onPointerEnter() {}
    virtual void onPointerExit() {}
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}
    virtual void onPointerClick() {}  // released over the object it went down on
    // A scene load asked for did not happen (missing scene or bad data): the
    // current scene stays and should answer again (e.g. hide its loading overlay).
    virtual void onSceneLoadFailed(const std::string& scene) { (void)scene; }

    // Timed routines, started and stopped by name.
    void startRoutine(const std::string& name, Routine r);
    // Stops every running copy with this name, the caller included.
    void stopRoutines(const std::string& name);
    void stopAllRoutines();
    int runningRoutines(const std::string& name) const;
    // One-off delayed calls (routines too).
    void invoke(const std::string& message, double delay);
    void callLater(double delay, std::function<void()> fn, const std::string& name = "callLater");
    // Calls a named message every `rate` seconds after `delay`.
    void invokeRepeating(const std::string& message, double delay, double rate);
    void cancelInvoke(const std::string& message = "");

    // Named messages that scenes, tweens, animation events, canvas buttons
    // and the host may call. An operation without argument ignores its text.
    void onMessage(const std::string& name, std::function<void()> fn);
    void onMessageArg(const std::string& name, std::function<void(const MsgArg&)> fn);
    // An operation on a whole number from lo to hi: other text or numbers
    // are refused with a warning instead of wrapping around.
    void onMessageInt(const std::string& name, int lo, int hi, std::function<void(int)> fn);
    bool hasMessage(const std::string& name) const { return messages_.count(name) != 0; }
    // Returns false when this behaviour does not handle it.
    bool receiveMessage(const std::string& name, const MsgArg& arg);

    bool started() const { return started_; }

private:
    friend class Engine;
    struct RoutineSlot {
        std::string name;
        Routine::Handle handle;
        bool stopped = false;
        bool running = false;
        unsigned long long frameQueued = 0;
    };
    void resumeSlot(RoutineSlot& s);
    std::vector<std::unique_ptr<RoutineSlot>> routines_;
    std::unordered_map<std::string, std::function<void(const MsgArg&)>> messages_;
    enum : unsigned char { kNoUpdate = 1, kNoLateUpdate = 2, kNoGUI = 4 };
    unsigned char emptyHooks_ = 0;
    bool started_ = false;
    bool listedForRoutines_ = false;
    unsigned long long serial_ = 0;
};

}  // namespace eng
