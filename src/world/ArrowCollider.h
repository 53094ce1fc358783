#pragma once
// The collider half of the two-piece navigation arrow: travels with the
// truck, keeps the route and the current waypoint, and moves on only when it
// enters the current waypoint itself. `Arrow` reads `waypoint`.
#include <vector>

#include "engine/core/Behaviour.h"

class ArrowCollider : public eng::Behaviour {
    HAULER_COMPONENT(ArrowCollider)
public:
    std::vector<eng::Ref<eng::Transform>> waypoints;
    eng::Ref<eng::Transform> waypoint;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void onTriggerEnter(eng::Collider* other) override;

    int index() const { return WPindexPointer; }

private:
    int WPindexPointer = 0;
};
