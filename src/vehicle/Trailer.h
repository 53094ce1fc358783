#pragma once
// Holds the trailer's rigid body at the centre of mass the scene chose, so a
// loaded trailer neither noses down nor lifts the truck's rear.
#include "engine/core/Behaviour.h"

class Trailer : public eng::Behaviour {
    HAULER_COMPONENT(Trailer)
public:
    eng::Vec3 centerOfMass{0};

    void reflect(eng::Reflector& r) override;
    void update() override;
};
