/*
 * Loads a route from a holder's children, points the arrow at the current entry each frame and
 * steps on, wrapping at the end, when a tagged target is entered. The trigger handler changes the
 * index, not the waypoint, so current() follows only at the next update().
 */
#include "world/ArrowScript.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Physics.h"
#include "engine/core/Reflect.h"
#include "game/SceneContract.h"

using namespace eng;

void ArrowScript::reflect(Reflector& r) {
    r.field("targetObjects", targetObjects);
    r.field("waypoints", waypoints);
}

void ArrowScript::start() {
    // Sized before loading because loadTargets() assigns by index; entries set earlier are
    // dropped.
    waypoints.assign(kRouteLength, Ref<Transform>());
    loadTargets();
    WPindexPointer = 0;
}

void ArrowScript::loadTargets() {
    GameObject* holder = targetObjects.get();
    for (int i = 0; i < kRouteLength; ++i) {
        engine().log().info(" Object Num = " + std::to_string(i));
        // Without a holder the entries are null, and update() then leaves the arrow's rotation
        // alone.
        waypoints[(size_t)i] = Ref<Transform>(holder ? holder->transform()->child(i) : nullptr);
    }
}

void ArrowScript::update() {
    if (WPindexPointer < 0 || WPindexPointer >= (int)waypoints.size()) return;
    waypoint = waypoints[(size_t)WPindexPointer];
    if (Transform* w = waypoint.get()) transform()->lookAt(w->position(), math::up());
}

// Any "Target" counts, the current waypoint or not.
void ArrowScript::onTriggerEnter(Collider* other) {
    GameObject* obj = other ? other->gameObject() : nullptr;
    if (!obj || !obj->compareTag(game::tag::Target)) return;
    obj->setActive(false);
    WPindexPointer += 1;
    if (WPindexPointer >= kRouteLength) WPindexPointer = 0;
}
