#pragma once
// Pressed look of a HUD button, seen through the HUD camera.
#include "controls/PressLook.h"
#include "engine/core/Components.h"

class HudBtnScript : public PressLook {
    HAULER_COMPONENT(HudBtnScript)
public:
    eng::Ref<eng::Camera> hudCamera;
    void reflect(eng::Reflector& r) override;

protected:
    eng::Camera* rayCamera() const override { return hudCamera.get(); }
};
