/*
 * On each late update, turns a viewport point at the set distance into a world position and moves
 * the object there.
 */
#include "engine/render/DemoScreenAnchor.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

namespace eng {

void DemoScreenAnchor::reflect(Reflector& r) {
    r.field("viewport", viewport);
    r.field("offset", offset);
    r.field("distance", distance);
}

void DemoScreenAnchor::lateUpdate() {
    Camera* cam = getComponentInParent<Camera>();
    // A camera found through the parents wins over the main one.
    if (!cam) cam = engine().mainCamera();
    if (!cam || !cam->transform()) return;
    const Transform* ct = cam->transform();
    const Vec3 p = cam->viewportToWorldPoint({viewport.x, viewport.y, distance});
    transform()->setPosition(p + ct->right() * offset.x + ct->up() * offset.y);
}

}  // namespace eng
