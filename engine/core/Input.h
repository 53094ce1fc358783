#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

// Key codes: ASCII for letters (lower case), digits, space (32), return (13)
// and escape (27, the back key); arrows and function keys above 255.
namespace key {
constexpr int Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32;
constexpr int Up = 273, Down = 274, Right = 275, Left = 276;
constexpr int F1 = 282, F11 = 292, F12 = 293;
constexpr int LeftShift = 304, RightShift = 303, LeftCtrl = 306;
constexpr int Count = 512;
}  // namespace key

// Name <-> code ("a", "0", "space", "escape", "return", "up", "f11", ...).
int keyCode(const std::string& name);  // -1 when unknown
std::string keyName(int code);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};       // pointer coordinates, origin bottom-left
    Vec2 deltaPosition{0};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// The input state of one frame. Platforms (and tests, and input scripts)
// inject events; beginFrame turns them into edges that last one frame.
class Input {
public:
    // Queries
    bool getKey(int code) const;
    bool getKeyDown(int code) const;
    bool getKeyUp(int code) const;
    bool getKey(const std::string& name) const { return getKey(keyCode(name)); }
    bool getKeyDown(const std::string& name) const { return getKeyDown(keyCode(name)); }
    bool getKeyUp(const std::string& name) const { return getKeyUp(keyCode(name)); }
    bool anyKeyDown() const;
    // "Horizontal" and "Vertical": smoothed toward the pressed value.
    float getAxis(const std::string& name) const;
    float getAxisRaw(const std::string& name) const;

    bool getMouseButton(int b) const;
    bool getMouseButtonDown(int b) const;
    bool getMouseButtonUp(int b) const;
    Vec2 mousePosition() const { return mouse_; }

    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return (int)touches_.size(); }
    const Touch* touch(int index) const;

    // Touch mode: the primary pointer is touch 0, which also drives the
    // mouse-button edges and the mouse position.
    bool touchMode() const { return touchMode_; }
    void setTouchMode(bool on) { touchMode_ = on; }
    // Primary pointer: mouse button 0 on the desktop, touch 0 on a touch screen.
    bool primaryHeld() const { return getMouseButton(0); }
    bool primaryDown() const { return getMouseButtonDown(0); }
    bool primaryUp() const { return getMouseButtonUp(0); }
    Vec2 primaryPosition() const { return mouse_; }

    // While an overlay (a shown advertisement) owns the input, the game sees none.
    void setBlocked(bool on) { blocked_ = on; }
    bool blocked() const { return blocked_; }
    // Unblocked reads for the overlay that owns the input.
    bool rawKeyDown(int code) const { return code >= 0 && code < key::Count && down_[code]; }
    bool rawMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
    bool rawMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }

    // ---- injection (platform, tests, input scripts) ----
    void injectKey(int code, bool down);
    void injectMouseMove(Vec2 pos);
    void injectMouseButton(int button, bool down);
    void injectTouch(int id, TouchPhase phase, Vec2 pos);
    // Gamepad or other analog source, in [-1, 1]; combined with the keys.
    void injectAxis(const std::string& name, float value);

    // Frame step: apply queued events, compute edges, smooth axes.
    void beginFrame(float unscaledDt);
    // Drops every held state (window lost focus, overlay closed).
    void releaseAll();

    // The events injected for the next frame, as they will be applied, and
    // the analog values: what a recording of the session keeps.
    struct Pending {
        enum Kind { Key, MouseMove, MouseButton, TouchEv } kind;
        int a = 0;
        bool down = false;
        Vec2 pos{0};
        TouchPhase phase = TouchPhase::Began;
    };
    const std::vector<Pending>& pending() const { return queue_; }
    // A replay owns the input: what the devices sent is dropped.
    void discardPending() { queue_.clear(); padH_ = padV_ = 0; }
    float padAxis(const std::string& name) const { return name == "Horizontal" ? padH_ : name == "Vertical" ? padV_ : 0; }

private:
    std::vector<Pending> queue_;
    std::array<bool, key::Count> held_{}, prevHeld_{}, down_{}, up_{};
    std::array<bool, 3> mouseHeld_{}, mousePrev_{}, mouseDown_{}, mouseUp_{};
    Vec2 mouse_{0};
    std::vector<Touch> touches_;
    float axisH_ = 0, axisV_ = 0, rawH_ = 0, rawV_ = 0;
    float padH_ = 0, padV_ = 0;
    bool touchMode_ = false;
    bool blocked_ = false;
};

}  // namespace eng
