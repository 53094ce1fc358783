#pragma once
// The single-piece navigation arrow: travels with the truck, points at the
// current waypoint of its route (the first ten children of a route holder)
// and moves on at every waypoint tagged "Target" that its collider enters.
#include <vector>

#include "engine/core/Behaviour.h"

class ArrowScript : public eng::Behaviour {
    HAULER_COMPONENT(ArrowScript)
public:
    eng::Ref<eng::GameObject> targetObjects;
    std::vector<eng::Ref<eng::Transform>> waypoints;

    static constexpr int kRouteLength = 10;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onTriggerEnter(eng::Collider* other) override;

    // Fills the route from the route holder's children.
    void loadTargets();
    int index() const { return WPindexPointer; }
    eng::Transform* current() const { return waypoint.get(); }

private:
    eng::Ref<eng::Transform> waypoint;
    int WPindexPointer = 0;
};
