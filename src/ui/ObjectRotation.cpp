/*
 * Turns the object each frame about whichever local axes are enabled, one rotation after another.
 */
#include "ui/ObjectRotation.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"

using eng::Transform;
using eng::Vec3;

void ObjectRotation::reflect(eng::Reflector& r) {
    r.field("speed", speed);
    r.field("x", x);
    r.field("y", y);
    r.field("z", z);
}

// A nonzero value left in the preferences would otherwise hold the x spin from the first frame.
void ObjectRotation::start() { engine().prefs().setInt(game::pref::pausetouch, 0); }

void ObjectRotation::update() {
    // At speed 90 a frame of 0.02 s turns 1.8 degrees.
    const float step = speed * engine().deltaTime();
    if (x && engine().prefs().getInt(game::pref::pausetouch) == 0) transform()->rotate(Vec3{1, 0, 0}, step, Transform::Space::Self);
    if (y) transform()->rotate(Vec3{0, 1, 0}, step, Transform::Space::Self);
    if (z) transform()->rotate(Vec3{0, 0, 1}, step, Transform::Space::Self);
}
