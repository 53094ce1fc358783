#pragma once
// The back key (Escape) of a screen that leads elsewhere: it acts when the
// key is let go, and only after it went down on this screen, so one press
// never runs through several screens as each new one opens under the held key.
namespace eng { class Input; }

namespace menus {

class BackKey {
public:
    // Call once a frame; true in the frame the press made here is released.
    bool pressed(const eng::Input& in);

private:
    bool down_ = false;
};

}  // namespace menus
