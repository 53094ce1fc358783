/*
 * Aims its object each frame at the waypoint held by the ArrowCollider that start() looked up.
 */
#include "world/Arrow.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "world/ArrowCollider.h"

using namespace eng;

void Arrow::reflect(Reflector& r) { r.field("arrowCollider", arrowCollider); }

void Arrow::start() {
    GameObject* o = arrowCollider.get();
    arrowColliderScript = Ref<ArrowCollider>(o ? o->getComponent<ArrowCollider>() : nullptr);
}

void Arrow::update() {
    ArrowCollider* c = arrowColliderScript.get();
    // With no script or no waypoint the arrow keeps its last rotation.
    if (Transform* w = c ? c->waypoint.get() : nullptr) transform()->lookAt(w->position(), math::up());
}
