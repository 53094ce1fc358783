#include "world/ArrowMovey.h"

#include "world/ArrowMov.h"

using namespace eng;

// The quaternion's components, not Euler angles, are the target on purpose:
// an unrotated object swings between its start and (0, 2).
void ArrowMovey::start() {
    const Quat q = transform()->localRotation();
    ArrowMov::pingPong(gameObject(), Vec3{q.x, q.y + kRise, 0}, kTime);
}
