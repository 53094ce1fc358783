/*
 * Attaches a software joystick to SDL and writes axis and button state into it. joystick_ marks
 * the pad as plugged: without it axis and button do nothing. SDL takes up written values at its
 * next joystick update, so a test must let events be pumped before looking for an effect.
 */
#include "support/VirtualPad.h"

#include <algorithm>

namespace testing_support {

bool VirtualPad::plug() {
    if (joystick_) return true;
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Hauler test pad";
    device_ = SDL_JoystickAttachVirtualEx(&d);
    if (device_ < 0) return false;
    joystick_ = SDL_JoystickOpen(device_);
    if (!joystick_) {
        // Undoes the attach, so a failed plug leaves no stray device and can be tried again.
        SDL_JoystickDetachVirtual(device_);
        device_ = -1;
        return false;
    }
    // Released triggers must be set explicitly, because a raw 0 would mean half pulled.
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) axis(SDL_GameControllerAxis(a), 0);
    return true;
}

void VirtualPad::unplug() {
    if (!joystick_) return;
    // Find the device by instance: indices move when devices come and go.
    SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    // The instance id has to be taken before this, as the handle is gone afterwards.
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    device_ = -1;
}

void VirtualPad::axis(SDL_GameControllerAxis a, Sint16 value) {
    if (!joystick_) return;
    // A trigger's raw axis spans the whole range and reads 0 at its minimum.
    if (a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        value = Sint16(std::max(0, int(value)) * 2 - 32768 + (value >= 32767 ? 1 : 0));
    // For triggers 0 has become -32768, 16384 has become 0, and 32767 has become 32766 plus the
    // extra 1, so a full pull reaches the end of the range. Negative input counts as released.
    SDL_JoystickSetVirtualAxis(joystick_, a, value);
}

void VirtualPad::button(SDL_GameControllerButton b, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, b, down ? SDL_PRESSED : SDL_RELEASED);
}

}  // namespace testing_support
