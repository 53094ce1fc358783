#pragma once
// Trembles its camera after the truck hit an obstacle ("shake" 1).
#include "engine/core/Behaviour.h"

class cameraShake : public eng::Behaviour {
    HAULER_COMPONENT(cameraShake)
public:
    eng::Vec3 originPosition{0};
    eng::Quat originRotation{1, 0, 0, 0};
    float shake_decay = 0;
    float shake_intensity = 0;

    void reflect(eng::Reflector& r) override;
    void update() override;
    // Centres the trembling on the current pose at full amplitude.
    void Shake();
};
