/*
 * Both public functions hand over to tweenAxis() with an axis index, 0 for x and 1 for y, and the
 * engine's tweens do the moving.
 */
#include "menus/MenuTween.h"

#include "engine/core/Engine.h"

namespace menus {

namespace {
void tweenAxis(eng::Engine& e, eng::GameObject* obj, int axis, float to, eng::Ease ease, float time) {
    if (!obj) return;
    eng::TweenParams p;
    p.time = time;
    p.delay = 0;
    p.ease = ease;
    p.loop = eng::LoopMode::None;
    p.local = false;
    p.x = axis == 0;
    p.y = axis == 1;
    p.z = false;
    // Read in world space to match p.local = false. With axis 1 and `to` 5, an object at (2, 3, 4)
    // gets the target (2, 5, 4).
    eng::Vec3 target = obj->transform()->position();
    target[axis] = to;
    e.tweens().move(obj, target, p);
}
}  // namespace

void tweenY(eng::Engine& e, eng::GameObject* obj, float to, eng::Ease ease, float time) {
    tweenAxis(e, obj, 1, to, ease, time);
}
void tweenX(eng::Engine& e, eng::GameObject* obj, float to, eng::Ease ease, float time) {
    tweenAxis(e, obj, 0, to, ease, time);
}

}  // namespace menus
