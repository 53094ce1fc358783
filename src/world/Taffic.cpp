/*
 * Drives a car along its own forward axis and, between entering and leaving a signal trigger,
 * eases its rotation toward the heading holder's. The trigger handlers flip the turn flag;
 * update() does the turning.
 */
#include "world/Taffic.h"

#include "engine/core/Engine.h"
#include "engine/core/Physics.h"
#include "engine/core/Reflect.h"
#include "game/SceneContract.h"

using namespace eng;

namespace {
bool isSignal(Collider* c) { return c && c->gameObject() && c->gameObject()->compareTag(game::tag::signal); }
}  // namespace

void Taffic::reflect(Reflector& r) {
    r.field("speed", speed);
    r.field("tempobj", tempobj);
}

// Cars may share a heading holder; each sets it to the same heading.
void Taffic::start() {
    if (GameObject* h = tempobj.get()) h->transform()->setEulerAngles({0, kHeadingYaw, 0});
}

void Taffic::update() {
    const float dt = engine().deltaTime();
    Transform* t = transform();
    t->translate(Vec3{0, 0, speed * dt}, Transform::Space::Self);
    // The lerp starts from the current rotation, so each frame covers a share of what is left,
    // 0.06 at dt 0.02, and the turn slows near the heading.
    if (turn)
        if (GameObject* h = tempobj.get()) t->setRotation(math::lerp(t->rotation(), h->transform()->rotation(), kTurnRate * dt));
}

void Taffic::onTriggerEnter(Collider* other) {
    if (!isSignal(other)) return;
    engine().log().info("Signal Start");
    turn = true;
}

void Taffic::onTriggerExit(Collider* other) {
    if (!isSignal(other)) return;
    engine().log().info("Signal End");
    turn = false;
}
