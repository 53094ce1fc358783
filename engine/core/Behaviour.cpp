/*
 * Runs a behaviour's timed routines and dispatches its named messages. Delayed and repeating calls
 * are themselves coroutines passed to startRoutine, which stores each in a slot, registers this
 * behaviour with the engine and runs it to its first wait; later steps go through resumeSlot too.
 * Stopping only marks slots, and the destructor frees the suspended frames. Messages are looked up
 * in one table whose handlers share a single signature.
 */
#include "engine/core/Behaviour.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace eng {

Behaviour::~Behaviour() {
    // A coroutine may be destroyed only while suspended, so a slot in the middle of resume() is
    // passed over.
    for (auto& s : routines_)
        if (s->handle && !s->running) s->handle.destroy();
}

void Behaviour::startRoutine(const std::string& name, Routine r) {
    // Ownership leaves `r` here: from now on the handle must be either destroyed or stored in a
    // slot.
    Routine::Handle h = r.release();
    if (!h) return;
    if (!hasEngine() || !gameObject() || !gameObject()->activeInHierarchy() || isDestroying()) {
        // Like the platform: a routine cannot start on an inactive object.
        h.destroy();
        if (hasEngine()) engine().logEngine(LogLevel::Warning, "Routine \"" + name + "\" not started: object is inactive");
        return;
    }
    auto slot = std::make_unique<RoutineSlot>();
    slot->name = name;
    slot->handle = h;
    // The slot lives on the heap, so this pointer holds even if the routine starts another one and
    // routines_ reallocates.
    RoutineSlot* raw = slot.get();
    routines_.push_back(std::move(slot));
    engine().routinesStarted(this);
    // Runs at once up to its first wait.
    resumeSlot(*raw);
}

void Behaviour::resumeSlot(RoutineSlot& s) {
    if (!s.handle || s.stopped || s.handle.done()) return;
    auto& pr = s.handle.promise();
    s.running = true;
    // Cleared so that a wait left from the previous suspension is not made absolute a second time.
    pr.wait = Routine::WaitKind::None;
    s.handle.resume();
    s.running = false;
    // An exception ends this routine only: it is logged and the slot stopped, and nothing reaches
    // the caller.
    if (pr.error) {
        std::exception_ptr e = pr.error;
        pr.error = nullptr;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            engine().logEngine(LogLevel::Error, "Exception in routine \"" + s.name + "\" of " + typeName() + ": " + ex.what());
        } catch (...) {
            engine().logEngine(LogLevel::Error, "Exception in routine \"" + s.name + "\" of " + typeName());
        }
        s.stopped = true;
        return;
    }
    // Make relative waits absolute.
    if (!s.handle.done()) {
        // With game time at 12, a wait of 0.5 becomes until = 12.5.
        if (pr.wait == Routine::WaitKind::GameTime) pr.until += engine().time().time;
        else if (pr.wait == Routine::WaitKind::Realtime) pr.until += engine().time().unscaledTime;
        s.frameQueued = engine().time().frameCount;
    }
}

// A routine that stops itself still runs on to its next wait; resumeSlot then refuses to continue
// it.
void Behaviour::stopRoutines(const std::string& name) {
    for (auto& s : routines_)
        if (s->name == name) s->stopped = true;
}
void Behaviour::stopAllRoutines() {
    for (auto& s : routines_) s->stopped = true;
}
int Behaviour::runningRoutines(const std::string& name) const {
    int n = 0;
    for (auto& s : routines_)
        if (s->name == name && !s->stopped && s->handle && !s->handle.done()) ++n;
    return n;
}

namespace {
// `fn` is taken by value because the coroutine frame must keep its own copy across the wait.
Routine delayedCall(double delay, std::function<void()> fn) {
    co_await WaitSeconds{delay};
    fn();
}
Routine repeatingCall(double delay, double rate, std::function<void()> fn) {
    co_await WaitSeconds{delay};
    for (;;) {
        fn();
        co_await WaitSeconds{rate > 0 ? rate : 0.0};
        if (rate <= 0) co_await NextFrame{};
    }
}
}  // namespace

void Behaviour::invoke(const std::string& message, double delay) {
    startRoutine("invoke:" + message, delayedCall(delay, [this, message] {
        if (gameObject()) gameObject()->sendMessage(message);
    }));
}
void Behaviour::callLater(double delay, std::function<void()> fn, const std::string& name) {
    startRoutine(name, delayedCall(delay, std::move(fn)));
}
void Behaviour::invokeRepeating(const std::string& message, double delay, double rate) {
    startRoutine("invoke:" + message, repeatingCall(delay, rate, [this, message] {
        if (gameObject()) gameObject()->sendMessage(message);
    }));
}
// An empty message cancels every routine whose name starts with "invoke:"; callLater's default
// name lies outside that prefix.
void Behaviour::cancelInvoke(const std::string& message) {
    for (auto& s : routines_)
        if (message.empty() ? s->name.rfind("invoke:", 0) == 0 : s->name == "invoke:" + message) s->stopped = true;
}

void Behaviour::onMessage(const std::string& name, std::function<void()> fn) {
    messages_[name] = [fn = std::move(fn)](const MsgArg&) { fn(); };
}
void Behaviour::onMessageArg(const std::string& name, std::function<void(const MsgArg&)> fn) {
    messages_[name] = std::move(fn);
}
// A message without argument counts as 0 and must pass the range as well: with 0 to 3 it calls
// fn(0), with 1 to 3 it is refused.
void Behaviour::onMessageInt(const std::string& name, int lo, int hi, std::function<void(int)> fn) {
    messages_[name] = [this, name, lo, hi, fn = std::move(fn)](const MsgArg& a) {
        int v = 0;
        if ((std::holds_alternative<std::monostate>(a) || msgArgInt(a, v)) && v >= lo && v <= hi) {
            fn(v);
            return;
        }
        if (hasEngine()) engine().logEngine(LogLevel::Warning, "Message " + name + " to " + (gameObject() ? gameObject()->name : std::string("?")) +
                                                  ": \"" + msgArgText(a) + "\" is not a whole number in range; ignored");
    };
}
// True means a handler was found, even if onMessageInt's range check then refused the value.
bool Behaviour::receiveMessage(const std::string& name, const MsgArg& arg) {
    auto it = messages_.find(name);
    if (it == messages_.end()) return false;
    auto fn = it->second;  // the handler may replace itself
    fn(arg);
    return true;
}

}  // namespace eng
