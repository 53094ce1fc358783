#pragma once
// A gamepad for tests: SDL's virtual joystick, seen by SDL (and so by the
// desktop platform's event pump) as a real game controller. Plug it in,
// move its sticks and triggers, press its buttons, unplug it.
#include <SDL2/SDL.h>

namespace testing_support {

class VirtualPad {
public:
    // Needs SDL's game-controller subsystem (DesktopPlatform::open starts it).
    VirtualPad() = default;
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plug();    // false with SDL's reason in SDL_GetError
    void unplug();
    bool plugged() const { return joystick_ != nullptr; }

    // Game-controller values: sticks -32768..32767, triggers 0..32767.
    void axis(SDL_GameControllerAxis a, Sint16 value);
    void button(SDL_GameControllerButton b, bool down);
    // Full deflection: -1 left, 0 centre, 1 right; triggers 0 or 1.
    void steer(int dir) { axis(SDL_CONTROLLER_AXIS_LEFTX, Sint16(dir < 0 ? -32768 : dir > 0 ? 32767 : 0)); }
    void throttle(bool on) { axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, on ? 32767 : 0); }
    void reverse(bool on) { axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, on ? 32767 : 0); }

private:
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace testing_support
