#pragma once
// The ghost of the best run of a level: a translucent copy of the truck that
// ran it, moving along the recorded track by the level's game time. It has
// no body and no collider, so nothing touches it. The session recorder puts
// it into the level when a best run exists and the setting "ghost" is not "off".
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

class GhostTruck : public eng::Behaviour {
    HAULER_COMPONENT(GhostTruck)
public:
    struct Pose {
        float t;  // game seconds since the level scene came in
        eng::Vec3 position;
        eng::Quat rotation;
    };
    void reflect(eng::Reflector& r) override;
    void update() override;

    std::string truckName;    // the truck of the recorded run ("Truck2")
    float alpha = 0.35f;
    std::vector<Pose> track;  // set by code, sorted by t
    float elapsed = 0;

    bool built() const { return built_; }

private:
    bool build();
    bool built_ = false;
    size_t index_ = 0;
};
