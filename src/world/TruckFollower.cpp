/*
 * Places its object at a heading-relative offset from the truck, which is looked up again by tag
 * once the held one is gone or inactive.
 */
#include "world/TruckFollower.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/SceneContract.h"

using namespace eng;

void TruckFollower::reflect(Reflector& r) { r.field("offset", offset); }

void TruckFollower::lateUpdate() {
    GameObject* t = truck.get();
    if (!t || !t->activeInHierarchy()) {
        t = engine().findWithTag(game::tag::Truck);
        truck = Ref<GameObject>(t);
    }
    if (!t) return;
    Vec3 ahead = t->transform()->forward();
    ahead.y = 0;
    // A truck pointing straight up or down has no level heading, and normalizing a zero vector
    // would give NaN.
    ahead = glm::dot(ahead, ahead) > 1e-8f ? glm::normalize(ahead) : Vec3{0, 0, 1};
    const Vec3 right{ahead.z, 0, -ahead.x};
    transform()->setPosition(t->transform()->position() + right * offset.x + Vec3{0, offset.y, 0} + ahead * offset.z);
}
