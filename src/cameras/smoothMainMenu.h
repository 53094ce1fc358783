#pragma once
// The main menu's showcase camera: the follow step around the truck with
// wide presets taken from the "cam" value the last level left.
#include "cameras/FollowCamera.h"

class smoothMainMenu : public FollowCamera {
    HAULER_COMPONENT(smoothMainMenu)
public:
    void start() override;
    void lateUpdate() override;
    // Distance, height and side of a "cam" value; false leaves them.
    bool applyPreset(int cam);
};
