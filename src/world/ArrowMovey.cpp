#include "world/ArrowMovey.h"

#include "engine/core/Engine.h"
#include "engine/core/Tween.h"

using namespace eng;

// The quaternion's components, not Euler angles, are the target on purpose:
// an unrotated object swings between its start and (0, 2).
void ArrowMovey::start() {
    const Quat q = transform()->localRotation();
    TweenParams tp;
    tp.time = kTime;
    tp.ease = Ease::Linear;
    tp.loop = LoopMode::PingPong;
    tp.z = false;
    engine().tweens().move(gameObject(), Vec3{q.x, q.y + kRise, 0}, tp);
}
