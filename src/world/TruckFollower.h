#pragma once
// Keeps its object by the active truck (the active object tagged "Truck"),
// so that a level's navigation arrow travels with whichever truck was chosen.
// The offset turns with the truck's heading, not with its pitch or roll.
#include "engine/core/Behaviour.h"

class TruckFollower : public eng::Behaviour {
    HAULER_COMPONENT(TruckFollower)
public:
    eng::Vec3 offset{0, 4, 0};  // right, up, ahead of the truck's position

    void reflect(eng::Reflector& r) override;
    void lateUpdate() override;

private:
    eng::Ref<eng::GameObject> truck;
};
