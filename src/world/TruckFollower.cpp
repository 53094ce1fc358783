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
    if (t) transform()->setPosition(t->transform()->position() + offset);
}
