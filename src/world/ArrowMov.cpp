#include "world/ArrowMov.h"

#include "engine/core/Engine.h"
#include "engine/core/Tween.h"

using namespace eng;

// In world space toward the local coordinates: meant for objects without a parent.
void ArrowMov::start() {
    const Vec3 p = transform()->localPosition();
    TweenParams tp;
    tp.time = kTime;
    tp.ease = Ease::Linear;
    tp.loop = LoopMode::PingPong;
    tp.z = false;
    engine().tweens().move(gameObject(), Vec3{p.x, p.y + kRise, 0}, tp);
}
