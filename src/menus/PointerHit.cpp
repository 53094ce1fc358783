/*
 * Shared pointer tests for the menu screens: castPointer() does the ray cast,
 * releasedOverCollider() adds the release, and hitIs() compares the result with a button.
 */
#include "menus/PointerHit.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"

namespace menus {

bool castPointer(eng::Engine& e, const eng::Camera* cam, eng::RaycastHit& hit) {
    // Cleared first, so an early return does not leave the hit of an earlier frame.
    hit = eng::RaycastHit{};
    if (!cam || !e.physics()) return false;
    eng::Ray ray = cam->screenPointToRay(e.input().primaryPosition());
    return e.physics()->raycast(ray, hit) && hit.collider != nullptr;
}

void passPointer(eng::Engine& e, const eng::Camera* cam) {
    if (cam && e.physics()) e.physics()->prepareQueries();
}

bool releasedOverCollider(eng::Engine& e, const eng::Camera* cam, eng::RaycastHit& hit) {
    // The cast comes before the release test, so `hit` is refreshed in frames without a release
    // too.
    bool hitSomething = castPointer(e, cam, hit);
    return hitSomething && e.input().primaryUp();
}

bool hitIs(const eng::RaycastHit& hit, const eng::GameObject* obj) {
    return obj != nullptr && hit.gameObject == obj;
}

}  // namespace menus
