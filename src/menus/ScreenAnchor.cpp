/*
 * Places the object's world x from a point of the camera's view, at the start and again whenever
 * the screen size differs from the one last used.
 */
#include "menus/ScreenAnchor.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

void ScreenAnchor::reflect(eng::Reflector& r) {
    r.field("camera", camera);
    r.field("viewportX", viewportX);
    r.field("offsetX", offsetX);
}

void ScreenAnchor::lateUpdate() {
    // Only a new screen size moves it again.
    if (engine().platform().screenWidth() != placedW_ || engine().platform().screenHeight() != placedH_) place();
}

void ScreenAnchor::place() {
    eng::Camera* cam = camera ? camera.get() : engine().mainCamera();
    // The stored size is left untouched here, so without a camera lateUpdate() tries again each
    // frame until one exists.
    if (!cam) return;
    placedW_ = engine().platform().screenWidth();
    placedH_ = engine().platform().screenHeight();
    eng::Transform* t = transform();
    eng::Vec3 p = t->position();
    const float depth = eng::math::magnitude(p - cam->transform()->position());
    const eng::Vec3 edge = cam->viewportToWorldPoint({viewportX, 0.5f, depth});
    t->setPosition({edge.x + offsetX, p.y, p.z});
}
