#include "world/ArrowMov.h"

#include "engine/core/Engine.h"
#include "engine/core/Tween.h"

using namespace eng;

void ArrowMov::pingPong(GameObject* obj, Vec3 to, float time) {
    TweenParams tp;
    tp.time = time;
    tp.ease = Ease::Linear;
    tp.loop = LoopMode::PingPong;
    tp.z = false;
    obj->engine().tweens().move(obj, to, tp);
}

// In world space toward the local coordinates: meant for objects without a parent.
void ArrowMov::start() {
    const Vec3 p = transform()->localPosition();
    pingPong(gameObject(), Vec3{p.x, p.y + kRise, 0}, kTime);
}
