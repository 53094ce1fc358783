#pragma once
// The level's outside camera: follows the player's truck with five view
// presets chosen by "cam", and flies around it in slow motion during the
// intro and after the finish.
#include "cameras/FollowCamera.h"

class HudCameraScript;

class SmoothFollowCSharp : public FollowCamera {
    HAULER_COMPONENT(SmoothFollowCSharp)
public:
    eng::Ref<eng::GameObject> hudCameraObj;
    eng::Ref<HudCameraScript> hudScript;

    SmoothFollowCSharp();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void lateUpdate() override;

    // The preset of a "cam" value; false leaves the fields as they are.
    bool applyPreset(int cam);

    static constexpr float kIntroSeconds = 5.2f;
    static constexpr float kFlightTimeScale = 0.3f;

private:
    eng::Routine fireView();
};
