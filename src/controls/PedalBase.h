#pragma once
// What the accelerator and brake pedal sprites share: at set-up they activate
// the chosen truck; every frame they ray-cast each finger through the HUD
// camera and act on a press or a release on their own sprite.
#include "engine/core/Behaviour.h"
#include "engine/core/Physics.h"

namespace eng { class Camera; }
class DriveScript;

class PedalBase : public eng::Behaviour {
public:
    eng::Ref<eng::Camera> Camra;
    eng::Ref<eng::GameObject> Vehicle1, Vehicle2, Vehicle3, Vehicle4;
    eng::Ref<eng::GameObject> Vehicle;
    eng::Ref<DriveScript> driveScript;
    eng::RaycastHit hit;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;

    static constexpr float kPressedAlpha = 0.1f;

protected:
    // The pedal's own effect of a press on the truck controller.
    virtual void pressed(DriveScript& ds) = 0;

private:
    void tint(float alpha);
};
