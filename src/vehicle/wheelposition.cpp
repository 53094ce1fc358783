/*
 * Each frame in which the `selection` preference is 1, a ray cast per wheel sets the wheel mesh's
 * position, the rear right wheel's rpm gives the road speed, and the sign of that speed picks the
 * front wheels' grip. `start` must come first, since it stores the two grip pairs that
 * `ReverseSlip` chooses between. `Controle` runs before `ReverseSlip` so that the choice uses this
 * frame's speed.
 */
#include "vehicle/wheelposition.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WheelCollider.h"
#include "game/GameKeys.h"
#include "vehicle/DriveScript.h"

using namespace eng;

void wheelposition::reflect(Reflector& r) {
    r.field("wheelFL", wheelFL);
    r.field("wheelFR", wheelFR);
    r.field("wheelRL", wheelRL);
    r.field("wheelRR", wheelRR);
    r.field("wheelFLTrans", wheelFLTrans);
    r.field("wheelFRTrans", wheelFRTrans);
    r.field("wheelRLTrans", wheelRLTrans);
    r.field("wheelRRTrans", wheelRRTrans);
}

void wheelposition::start() { SetValues(); }

void wheelposition::SetValues() {
    // The rear right wheel's stiffness serves as normal grip for both front wheels. Without that
    // wheel the stored pair stays as it was, 0 at first.
    if (WheelCollider* rr = wheelRR.get()) {
        myForwardFriction = rr->forwardFriction.stiffness;
        mySidewayFriction = rr->sidewaysFriction.stiffness;
    }
    slipSidewayFriction = kSlipSideways;
    slipForwardFriction = kSlipForward;
}

void wheelposition::update() {
    if (engine().prefs().getInt(game::pref::selection) != 1) return;
    placeWheels();
    Controle();
    ReverseSlip();
}

void wheelposition::placeWheels() {
    place(wheelFL.get(), wheelFLTrans.get());
    place(wheelFR.get(), wheelFRTrans.get());
    place(wheelRL.get(), wheelRLTrans.get());
    place(wheelRR.get(), wheelRRTrans.get());
}

// Triggers and the truck's own body are not ground: a wheel over a respawn
// box or under its own trailer hitch would float otherwise.
void wheelposition::place(WheelCollider* w, Transform* mesh) {
    if (!w || !mesh) return;
    Transform* t = w->transform();
    const Vec3 up = t->up();
    const Vec3 origin = t->position();
    RaycastHit hit;
    bool grounded = false;
    // Four rays a frame: the world is looked up again only when the engine's physics changes.
    IPhysics* phys = engine().physics();
    if (phys != physicsSeen) {
        physicsSeen = phys;
        physicsWorld = phys ? PhysicsWorld::of(engine()) : nullptr;
    }
    if (PhysicsWorld* world = physicsWorld) {
        RayQuery q;
        // Reaches the tyre's lowest point at full travel. With radius 0.5 and travel 0.2 the ray
        // is 0.7 long: a hit at 0.6 puts the wheel centre 0.1 below the origin, a miss 0.2 below.
        q.maxDistance = w->radius + w->suspensionDistance;
        q.hitTriggers = false;
        q.ignoreBody = w->attachedRigidbody();
        grounded = world->raycast(Ray{origin, -up}, hit, q);
    }
    mesh->setPosition(grounded ? hit.point + up * w->radius : origin - up * w->suspensionDistance);
}

float wheelposition::roundedSpeed(float raw) { return std::nearbyint(raw); }

void wheelposition::Controle() {
    WheelCollider* rr = wheelRR.get();
    if (!rr) return;
    currentSpeed = roundedSpeed(DriveScript::roadSpeed(rr->radius, rr->rpm()));
}

void wheelposition::ReverseSlip() {
    // Rounding comes first, so a creep of -0.4 becomes negative zero, passes `>= 0` and keeps
    // normal grip; -0.6 becomes -1 and slips.
    if (currentSpeed >= 0) SetFrontSlip(myForwardFriction, mySidewayFriction);
    else SetFrontSlip(slipForwardFriction, slipSidewayFriction);
}

void wheelposition::SetFrontSlip(float fwd, float side) {
    WheelCollider* fl = wheelFL.get();
    WheelCollider* fr = wheelFR.get();
    if (fr) fr->forwardFriction.stiffness = fwd;
    if (fl) fl->forwardFriction.stiffness = fwd;
    if (fr) fr->sidewaysFriction.stiffness = side;
    if (fl) fl->sidewaysFriction.stiffness = side;
}

// Leaves the stored normal grip alone, as that is read from the rear right wheel only in
// `SetValues`.
void wheelposition::SetRearSlip(float fwd, float side) {
    WheelCollider* rl = wheelRL.get();
    WheelCollider* rr = wheelRR.get();
    if (rr) rr->forwardFriction.stiffness = fwd;
    if (rl) rl->forwardFriction.stiffness = fwd;
    if (rr) rr->sidewaysFriction.stiffness = side;
    if (rl) rl->sidewaysFriction.stiffness = side;
}
