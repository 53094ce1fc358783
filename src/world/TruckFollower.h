#pragma once
// Keeps its object over the active truck (the active object tagged "Truck"),
// so that a level's navigation arrow travels with whichever truck was chosen.
#include "engine/core/Behaviour.h"

class TruckFollower : public eng::Behaviour {
    HAULER_COMPONENT(TruckFollower)
public:
    eng::Vec3 offset{0, 4, 0};  // world axes, from the truck's position

    void reflect(eng::Reflector& r) override;
    void lateUpdate() override;

private:
    eng::Ref<eng::GameObject> truck;
};
