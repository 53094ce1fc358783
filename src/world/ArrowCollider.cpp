/*
 * Steps through a looping route: entering the current waypoint deactivates it and makes the next
 * one current, with the first following the last.
 */
#include "world/ArrowCollider.h"

#include "engine/core/Engine.h"
#include "engine/core/Physics.h"
#include "engine/core/Reflect.h"

using namespace eng;

void ArrowCollider::reflect(Reflector& r) {
    r.field("waypoints", waypoints);
    r.field("waypoint", waypoint);
}

void ArrowCollider::start() {
    WPindexPointer = 0;
    waypoint = waypoints.empty() ? Ref<Transform>() : waypoints.front();
}

void ArrowCollider::onTriggerEnter(Collider* other) {
    GameObject* obj = other ? other->gameObject() : nullptr;
    Transform* current = waypoint.get();
    // A waypoint entered out of turn stays active and does not advance the route.
    if (!obj || !current || obj != current->gameObject() || waypoints.empty()) return;
    obj->setActive(false);
    WPindexPointer += 1;
    if (WPindexPointer >= (int)waypoints.size()) WPindexPointer = 0;
    waypoint = waypoints[(size_t)WPindexPointer];
}
