/*
 * Turns injected device events into the input state of one frame. Key, mouse and touch events only
 * join a queue, and beginFrame replays that queue in order to set the held states and the
 * one-frame down and up edges, then works out the axes from the keys and the stored analog values.
 * The queries here read that result and report nothing while blocked_ is set. Nothing injected is
 * visible before the next beginFrame, so it has to run once per frame ahead of the queries.
 */
#include "engine/core/Input.h"

#include <algorithm>
#include <cmath>

namespace eng {

// A single letter is folded to lower case, so "A" and "a" both give 97. Longer names must match
// the table exactly, case included. "enter" and "return" share one code, which keyName turns back
// into "return".
int keyCode(const std::string& n) {
    if (n.size() == 1) {
        char c = n[0];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
    }
    static const struct { const char* name; int code; } names[] = {
        {"space", key::Space}, {"escape", key::Escape}, {"return", key::Return}, {"enter", key::Return},
        {"backspace", key::Backspace}, {"tab", key::Tab}, {"up", key::Up}, {"down", key::Down},
        {"left", key::Left}, {"right", key::Right}, {"f1", key::F1}, {"f11", key::F11}, {"f12", key::F12},
        {"left shift", key::LeftShift}, {"right shift", key::RightShift}, {"left ctrl", key::LeftCtrl},
    };
    for (auto& e : names)
        if (n == e.name) return e.code;
    // validKey refuses -1, so asking for an unknown name reads as a key that is not pressed.
    return -1;
}

// Codes without a name give an empty string, even when they are valid to inject and query.
std::string keyName(int code) {
    if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9')) return std::string(1, (char)code);
    switch (code) {
        case key::Space: return "space";
        case key::Escape: return "escape";
        case key::Return: return "return";
        case key::Backspace: return "backspace";
        case key::Tab: return "tab";
        case key::Up: return "up";
        case key::Down: return "down";
        case key::Left: return "left";
        case key::Right: return "right";
        case key::F1: return "f1";
        case key::F11: return "f11";
        case key::F12: return "f12";
        case key::LeftShift: return "left shift";
        case key::RightShift: return "right shift";
        case key::LeftCtrl: return "left ctrl";
    }
    return "";
}

// Guards every array of key::Count entries. injectKey applies it before queueing, which is why
// beginFrame can index by the queued code without a check.
static bool validKey(int c) { return c >= 0 && c < key::Count; }

bool Input::getKey(int c) const { return !blocked_ && validKey(c) && held_[c]; }
bool Input::getKeyDown(int c) const { return !blocked_ && validKey(c) && down_[c]; }
bool Input::getKeyUp(int c) const { return !blocked_ && validKey(c) && up_[c]; }
// Looks at edges, not held states, so a key kept down counts only in the frame it went down.
bool Input::anyKeyDown() const {
    if (blocked_) return false;
    for (bool d : down_)
        if (d) return true;
    return mouseDown_[0] || mouseDown_[1] || mouseDown_[2];
}

float Input::getAxis(const std::string& name) const {
    if (blocked_) return 0;
    if (name == "Horizontal") return axisH_;
    if (name == "Vertical") return axisV_;
    return 0;
}
// The unsmoothed target that getAxis moves toward; names other than the two axes read as 0.
float Input::getAxisRaw(const std::string& name) const {
    if (blocked_) return 0;
    if (name == "Horizontal") return rawH_;
    if (name == "Vertical") return rawV_;
    return 0;
}

bool Input::getMouseButton(int b) const { return !blocked_ && b >= 0 && b < 3 && mouseHeld_[b]; }
bool Input::getMouseButtonDown(int b) const { return !blocked_ && b >= 0 && b < 3 && mouseDown_[b]; }
bool Input::getMouseButtonUp(int b) const { return !blocked_ && b >= 0 && b < 3 && mouseUp_[b]; }

// The pointer goes into touches_, which beginFrame erases from and appends to, so don't keep it
// past the current frame.
const Touch* Input::touch(int i) const {
    if (blocked_ || i < 0 || i >= (int)touches_.size()) return nullptr;
    return &touches_[i];
}

void Input::injectKey(int code, bool down) {
    if (!validKey(code)) return;
    queue_.push_back({Pending::Key, code, down});
}
void Input::injectMouseMove(Vec2 pos) {
    Pending p{Pending::MouseMove};
    p.pos = pos;
    queue_.push_back(p);
}
void Input::injectMouseButton(int b, bool down) {
    if (b < 0 || b >= 3) return;
    queue_.push_back({Pending::MouseButton, b, down});
}
// The id is not range checked because it is only compared with fingerId, never used as an index.
void Input::injectTouch(int id, TouchPhase phase, Vec2 pos) {
    Pending p{Pending::TouchEv, id};
    p.phase = phase;
    p.pos = pos;
    queue_.push_back(p);
}
// Not queued: the value stays in force over the following frames until another one replaces it or
// it is reset to zero. An input of 0.04 becomes 0, while 0.06 passes unchanged.
void Input::injectAxis(const std::string& name, float v) {
    v = std::clamp(v, -1.f, 1.f);
    if (std::fabs(v) < 0.05f) v = 0;  // stick dead zone
    if (name == "Horizontal") padH_ = v;
    else if (name == "Vertical") padV_ = v;
}

// Releases travel through the queue like device events, so the keys produce their up edges in the
// next beginFrame instead of vanishing silently.
void Input::releaseAll() {
    for (int c = 0; c < key::Count; ++c)
        if (held_[c]) queue_.push_back({Pending::Key, c, false});
    for (int b = 0; b < 3; ++b)
        if (mouseHeld_[b]) queue_.push_back({Pending::MouseButton, b, false});
    padH_ = padV_ = 0;
}

static float smoothAxis(float cur, float target, float dt) {
    // 3 units per second toward the pressed value; a reversal snaps through zero.
    if (target != 0 && cur != 0 && (target > 0) != (cur > 0)) cur = 0;
    // With dt 0.1 the step is 0.3, so 0 moves toward 1 as 0.3, 0.6, 0.9 and then exactly 1, since
    // the last gap is below one step. From 0.6 toward -1 the value first drops to 0 and ends the
    // frame at -0.3.
    float step = 3.f * dt;
    if (std::fabs(target - cur) <= step) return target;
    return cur + (target > cur ? step : -step);
}

void Input::beginFrame(float dt) {
    prevHeld_ = held_;
    mousePrev_ = mouseHeld_;
    down_.fill(false);
    up_.fill(false);
    mouseDown_.fill(false);
    mouseUp_.fill(false);

    // Ended or cancelled touches were listed for one frame; now they go.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                   touches_.end());
    // A finger without a new event counts as resting, so phase and delta are reset before the
    // queue may overwrite them.
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0);
    }

    // Events are applied one after another, so a key pressed and released between two frames sets
    // both edges and ends up not held.
    for (auto& p : queue_) {
        switch (p.kind) {
            case Pending::Key:
                // Comparing with held_ keeps a repeated press of a held key from making a second
                // down edge.
                if (p.down && !held_[p.a]) down_[p.a] = true;
                if (!p.down && held_[p.a]) up_[p.a] = true;
                held_[p.a] = p.down;
                break;
            case Pending::MouseMove:
                if (!touchMode_) mouse_ = p.pos;
                break;
            case Pending::MouseButton:
                if (touchMode_) break;  // touch 0 drives the buttons there
                if (p.down && !mouseHeld_[p.a]) mouseDown_[p.a] = true;
                if (!p.down && mouseHeld_[p.a]) mouseUp_[p.a] = true;
                mouseHeld_[p.a] = p.down;
                break;
            case Pending::TouchEv: {
                auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == p.a; });
                if (p.phase == TouchPhase::Began) {
                    if (it != touches_.end()) {
                        it->position = p.pos;
                        it->phase = TouchPhase::Began;
                    } else {
                        touches_.push_back({p.a, p.pos, Vec2(0), TouchPhase::Began});
                    }
                } else if (it != touches_.end()) {
                    // Several moves in one frame add up: from 10 to 13 to 15 gives a delta of 5.
                    it->deltaPosition += p.pos - it->position;
                    it->position = p.pos;
                    if (p.phase == TouchPhase::Moved && it->phase == TouchPhase::Began) break;  // began wins in its frame
                    it->phase = p.phase;
                }
                break;
            }
        }
    }
    queue_.clear();

    // On a touch screen the first finger is the primary pointer.
    if (touchMode_) {
        const Touch* t0 = touches_.empty() ? nullptr : &touches_[0];
        // An ended touch is still listed in this frame, which lets its final position and the
        // button's up edge appear together.
        bool held = t0 && t0->phase != TouchPhase::Ended && t0->phase != TouchPhase::Canceled;
        bool endedNow = t0 && (t0->phase == TouchPhase::Ended || t0->phase == TouchPhase::Canceled);
        if (t0) mouse_ = t0->position;
        if (held && !mouseHeld_[0]) mouseDown_[0] = true;
        if ((endedNow || !t0) && mouseHeld_[0]) mouseUp_[0] = true;
        mouseHeld_[0] = held;
    }

    float h = 0, v = 0;
    if (held_[key::Right] || held_['d']) h += 1;
    if (held_[key::Left] || held_['a']) h -= 1;
    if (held_[key::Up] || held_['w']) v += 1;
    if (held_[key::Down] || held_['s']) v -= 1;
    // The analog value counts only when the keys give 0, which includes two opposite keys held
    // together.
    if (h == 0) h = padH_;
    if (v == 0) v = padV_;
    rawH_ = h;
    rawV_ = v;
    axisH_ = smoothAxis(axisH_, h, dt);
    axisV_ = smoothAxis(axisV_, v, dt);
}

}  // namespace eng
