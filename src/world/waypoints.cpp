#include "world/waypoints.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "level/HudCameraScript.h"

using namespace eng;

void waypoints::reflect(Reflector& r) {
    r.field("speed", speed);
    r.field("waypoint", waypoint);
    r.field("target", target);
    r.field("rotation", rotation);
    r.field("temp", temp);
}

Transform* waypoints::marker(int i) const {
    if (i < 0 || i >= (int)target.size()) return nullptr;
    return target[(size_t)i].get();
}

void waypoints::start() {
    GameObject* hud = engine().find(game::objname::HudCamera);
    hudCameraObj = Ref<GameObject>(hud);
    hudScript = Ref<HudCameraScript>(hud ? hud->getComponent<HudCameraScript>() : nullptr);
}

// Fifty cars cast every frame: they look at the world as the frame's physics
// left it rather than bring it in line for each ray. The ray starts inside the
// car's own box, which can never be the thing ahead: its body is passed over
// without a test.
bool waypoints::lookAhead(const Rigidbody* self) {
    const Ray ray{transform()->position() + math::up() * kRayLift, transform()->forward()};
    IPhysics* phys = engine().physics();
    if (phys != physicsSeen) {
        physicsSeen = phys;
        physicsWorld = phys ? PhysicsWorld::of(engine()) : nullptr;
    }
    if (physicsWorld) {
        RayQuery q;
        q.maxDistance = kLookAhead;
        q.sync = false;
        q.ignoreBody = self;
        return physicsWorld->raycast(ray, hit, q);
    }
    return phys && phys->raycast(ray, hit, kLookAhead);
}

void waypoints::update() {
    // The current marker; the same entry as last frame is kept as it is.
    if (waypoint >= 0 && waypoint < (int)target.size()) {
        if (!temp.sameAs(target[(size_t)waypoint])) temp = target[(size_t)waypoint];
    } else {
        temp.reset();
    }
    Rigidbody* rb = getComponent<Rigidbody>();
    if (rb) rb->drag = 0;

    if (lookAhead(rb)) {
        GameObject* g = hit.gameObject;
        if (g && (g->compareTag(game::tag::Collider) || g->compareTag(game::tag::traffic))) {
            engine().log().info(g->name);
            return;
        }
        // Something else ahead (a building, a cone): the car drives on, even in a pause.
        move(true);
        return;
    }
    move(engine().prefs().getInt(pauseKey) == 0);
}

void waypoints::move(bool go) {
    if (!go) return;
    Transform* t = transform();
    if (Transform* m = temp.get()) {
        const Vec3 to = m->position() - t->position();
        if (glm::dot(to, to) > 1e-12f) rotation = math::lookRotation(to, math::up());
        t->turnAndAdvance(math::slerp(t->rotation(), rotation, kTurnRate * engine().deltaTime()),
                          Vec3{0, 0, speed * engine().deltaTime()});
        return;
    }
    t->translate(Vec3{0, 0, speed * engine().deltaTime()}, Transform::Space::Self);
}

// Every trigger counts, marker or not: the loop moves on by one.
void waypoints::onTriggerEnter(Collider*) {
    if (target.empty()) return;
    if (Transform* m = marker(waypoint)) m->gameObject()->setActive(false);
    waypoint += 1;
    if (waypoint >= (int)target.size() || waypoint < 0) waypoint = 0;
    if (Transform* m = marker(waypoint)) m->gameObject()->setActive(true);
}

void waypoints::onCollisionEnter(const Collision& c) {
    GameObject* other = c.gameObject;
    if (!other || !other->compareTag(game::tag::Truck)) return;
    engine().log().info("Hit with Truck");
    engine().platform().vibrate();
    if (HudCameraScript* hud = hudScript.get()) hud->isPause = true;
    if (Rigidbody* rb = getComponent<Rigidbody>()) rb->isKinematic = true;
    engine().prefs().setInt(game::pref::pausetouch, 1);
    startRoutine("WaitYar", WaitYar());
}

Routine waypoints::WaitYar() {
    co_await WaitSeconds{kCrashDelay};
    engine().log().info("wait");
    if (HudCameraScript* hud = hudScript.get()) hud->gameOverFunction();
    stopRoutines("WaitYar");
}
