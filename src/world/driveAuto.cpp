/*
 * Drives a vehicle from the input axes: each update reads the engine state from the shared stop
 * pref, spins the wheel meshes, probes the ground for tagged course objects, then writes steering,
 * brake and motor torque to the colliders. The pref is 1 while running; start() sets it, and
 * reaching the end position, by ray or collision, sets it to 0 and makes the body kinematic. The
 * order in update() matters, since the last step uses the speed, power and brake settled before
 * it.
 */
#include "world/driveAuto.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "vehicle/DriveScript.h"

using namespace eng;

driveAuto::driveAuto() {
    onMessage("applyBreak", [this] { applyBreak(); });
    onMessage("releaseBreak", [this] { releaseBreak(); });
}

void driveAuto::reflect(Reflector& r) {
    r.field("wheels", wheels);
    r.field("enginePower", enginePower);
    r.field("power", power);
    r.field("brake", brake);
    r.field("steer", steer);
    r.field("maxSteer", maxSteer);
    r.field("busSpeed", busSpeed);
    r.field("topSpeed", topSpeed);
    r.field("centerOfMass", centerOfMass);
}

Rigidbody* driveAuto::body() const { return getComponent<Rigidbody>(); }

GameObject* driveAuto::getWheel(int n) const {
    // An index past the list or an empty slot gives null, which callers check, so a shorter wheel
    // list still works.
    if (n < 0 || n >= (int)wheels.size()) return nullptr;
    Transform* t = wheels[(size_t)n].get();
    return t ? t->gameObject() : nullptr;
}

WheelCollider* driveAuto::GetCollider(int n) const {
    GameObject* w = getWheel(n);
    return w ? w->getComponent<WheelCollider>() : nullptr;
}

void driveAuto::start() {
    engine().prefs().setInt(game::pref::stop, 1);
    // Holds only until the first update(), which applies the centerOfMass field instead.
    if (Rigidbody* rb = body()) rb->setCenterOfMass({0, -0.3f, -0.5f});
}

void driveAuto::update() {
    Prefs& p = engine().prefs();
    const float dt = engine().deltaTime();
    Rigidbody* rb = body();

    // 1. The shared engine switch.
    if (p.getInt(game::pref::stop) == 1) {
        enginePower = kRunningPower;
        power = kRunningPower;
        WheelCollider* w2 = GetCollider(2);
        WheelCollider* w3 = GetCollider(3);
        // One rpm is 6 degrees per second, so 100 rpm at dt 0.02 turns the meshes 12 degrees; all
        // four follow wheel 2.
        const float spin = (w2 ? w2->rpm() : 0.f) * 6.f * dt;
        for (int i = 4; i < 8; ++i)
            if (GameObject* m = getWheel(i)) m->transform()->rotate(Vec3{1, 0, 0}, spin, Transform::Space::Self);
        p.setFloat(game::pref::Rotatespeed, (w3 ? w3->rpm() : 0.f) * 6.f * dt);
        // Unsigned, so reversing counts toward topSpeed too: radius 0.5 at 200 rpm or -200 rpm
        // gives 36.
        busSpeed = w2 ? std::nearbyint(std::fabs(DriveScript::roadSpeed(w2->radius, w2->rpm()))) : 0.f;
    } else if (p.getInt(game::pref::stop) == 0) {
        // busSpeed is not refreshed here, so the last running speed still decides step 7.
        enginePower = 0;
        power = 0;
    }

    // 2.
    if (rb) rb->setCenterOfMass(centerOfMass);

    // 3. Ground sensor along the vehicle's own down axis.
    IPhysics* phys = engine().physics();
    if (phys && phys->raycast(Ray{transform()->position(), -transform()->up()}, hit)) {
        if (GameObject* g = hit.gameObject) {
            if (g->compareTag(game::tag::startPosition)) g->setActive(false);
            if (g->compareTag(game::tag::endPosition)) {
                p.setInt(game::pref::stop, 0);
                // Kinematic takes the body out of the forces' reach at once, while the power from
                // step 1 is still written to the motors this frame.
                if (rb) rb->isKinematic = true;
            }
            // Switching off the parent takes the tagged object and its siblings out together.
            if (g->compareTag(game::tag::trashCan))
                if (Transform* parent = g->transform()->parent()) parent->gameObject()->setActive(false);
        }
    }

    // 4-5.
    power = enginePower;
    // The axis scales the limit: 0.5 with a maxSteer of 25 steers 12.5 degrees.
    steer = engine().input().getAxis("Horizontal") * maxSteer;
    if (engine().input().getKey("space")) applyBreak();
    else brake = 0;

    // 6. Steering.
    for (int i = 0; i < 2; ++i)
        if (WheelCollider* w = GetCollider(i)) w->steerAngle = steer;
    // The pivots repeat the colliders' angle so that the visible wheels turn with them.
    for (int i = 8; i < 10; ++i)
        if (GameObject* pivot = getWheel(i)) pivot->transform()->setLocalRotation(math::euler(0, steer, 0));

    // 7. The brake bites only at top speed; below it the motor drives.
    const bool atTop = busSpeed >= topSpeed;
    // Reaching topSpeed exactly already counts: with a limit of 60, the motor still pulls at 59
    // and is cut at 60.
    for (int i = 0; i < 4; ++i)
        if (WheelCollider* w = GetCollider(i)) w->brakeTorque = atTop ? brake : 0.f;
    for (int i = 2; i < 4; ++i)
        if (WheelCollider* w = GetCollider(i)) w->motorTorque = atTop ? 0.f : power;
}

void driveAuto::onCollisionEnter(const Collision& c) {
    GameObject* other = c.gameObject;
    if (!other) return;
    if (other->compareTag(game::tag::Hardle)) {
        engine().platform().vibrate();
        engine().log().info("hardle");
    }
    if (other->compareTag(game::tag::endPosition)) {
        applyBreak();
        engine().prefs().setInt(game::pref::stop, 0);
        if (Rigidbody* rb = body()) rb->isKinematic = true;
        engine().log().info("snow hit");
    }
}

void driveAuto::applyBreak() {
    Rigidbody* rb = body();
    // Torque grows with mass, so a heavier vehicle brakes harder; without a body it is 0.
    brake = (rb ? rb->mass : 0.f) * kBrakePerMass;
}

void driveAuto::releaseBreak() { brake = 0; }
