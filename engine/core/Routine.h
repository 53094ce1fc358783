#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <string>

namespace eng {

// A timed routine: a C++20 coroutine owned by a behaviour. It runs at once up
// to its first wait; waits count game time (they stretch with the time scale
// and freeze at 0).
class Routine {
public:
    enum class WaitKind { None, GameTime, Realtime, Frame, Predicate };
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;  // game or unscaled time to resume at
        std::function<bool()> ready;
        std::exception_ptr error;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { destroy(); h_ = o.h_; o.h_ = {}; }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { destroy(); }
    Handle release() { Handle h = h_; h_ = {}; return h; }

private:
    void destroy() { if (h_) h_.destroy(); h_ = {}; }
    Handle h_{};
};

// Awaitables. The engine fills in the resume time when the routine suspends.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h) noexcept {
        h.promise().wait = Routine::WaitKind::GameTime;
        h.promise().until = seconds;  // relative; made absolute by the engine
    }
    void await_resume() const noexcept {}
};
struct WaitRealtime {
    double seconds;
    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h) noexcept {
        h.promise().wait = Routine::WaitKind::Realtime;
        h.promise().until = seconds;
    }
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h) noexcept {
        h.promise().wait = Routine::WaitKind::Frame;
    }
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> pred;
    bool await_ready() const { return pred && pred(); }
    template <class P> void await_suspend(std::coroutine_handle<P> h) noexcept {
        h.promise().wait = Routine::WaitKind::Predicate;
        h.promise().ready = pred;
    }
    void await_resume() const noexcept {}
};

}  // namespace eng
