#pragma once
// Pressed look of a menu button, seen through the scene's main camera.
#include "controls/PressLook.h"

class BtnScript : public PressLook {
    HAULER_COMPONENT(BtnScript)
protected:
    eng::Camera* rayCamera() const override;
};
