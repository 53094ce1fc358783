/*
 * Gives scene objects a rigid body that answers from Bullet while its record is simulated, and
 * from stored values or the transform otherwise. Enabling joins the physics world; disabling or
 * destruction leaves it. Velocity setters write to a simulated, non-kinematic body at once,
 * whereas forces and torques only add up in pending and do not touch Bullet here. Angular velocity
 * is in degrees per second for callers but is stored, and handed to Bullet, in radians.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <limits>

#include "engine/core/Reflect.h"
#include "engine/physics/WorldInternal.h"

namespace eng {

namespace {
// A record alone is not enough: its body must exist and be in the world before Bullet's state is
// used. A null record counts as not simulated.
bool simulated(const BodyRec* r) { return r && r->body && r->inWorld; }
constexpr float kDeg = 180.f / 3.14159265358979f;
}  // namespace

Rigidbody::~Rigidbody() { leave(); }

void Rigidbody::join() {
    // A set world_ means the body has already joined, so enabling again does not add it twice.
    if (world_ || !hasEngine()) return;
    if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->addBody(this);
}
void Rigidbody::leave() {
    if (world_) world_->removeBody(this);
}
void Rigidbody::onEnable() { join(); }
void Rigidbody::onDisable() { leave(); }
void Rigidbody::onDestroy() { leave(); }

void Rigidbody::reflect(Reflector& r) {
    r.positiveField("mass", mass);
    r.nonNegativeField("drag", drag);
    r.nonNegativeField("angularDrag", angularDrag);
    r.field("useGravity", useGravity);
    r.field("isKinematic", isKinematic);
    r.field("interpolate", interpolate);
    r.field("constraints", constraints);
    if (r.loading()) {
        // Absent in data: computed from the colliders.
        Vec3 c(std::numeric_limits<float>::quiet_NaN());
        r.field("centerOfMass", c);
        if (!std::isnan(c.x) && !std::isnan(c.y) && !std::isnan(c.z)) setCenterOfMass(c);
        // Starting from the current values means a field missing from the data changes nothing.
        Vec3 v = velocity(), w = angularVelocity();
        r.field("velocity", v);
        r.field("angularVelocity", w);
        // Set only on a real difference, because the setter also wakes a simulated body.
        if (v != velocity()) setVelocity(v);
        if (w != angularVelocity()) setAngularVelocity(w);
    } else {
        Vec3 c = centerOfMass(), v = velocity(), w = angularVelocity();
        r.field("centerOfMass", c);
        r.field("velocity", v);
        r.field("angularVelocity", w);
    }
}

Vec3 Rigidbody::velocity() const {
    if (simulated(rec_)) {
        settleVelocity(*rec_);
        return toGlm(rec_->body->getLinearVelocity());
    }
    return storedVelocity_;
}
void Rigidbody::setVelocity(Vec3 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return;
    // Stored even when a body is simulated, so the value is there for reads once it no longer is.
    // A kinematic body gets only this stored value.
    storedVelocity_ = v;
    if (simulated(rec_) && !rec_->kinematic) {
        // The factor scales each world axis, so an axis with factor 0 gets no velocity.
        rec_->body->setLinearVelocity(toBt(v) * rec_->body->getLinearFactor());
        rec_->body->activate(true);
    }
}
Vec3 Rigidbody::angularVelocity() const {
    if (simulated(rec_)) {
        settleVelocity(*rec_);
        return toGlm(rec_->body->getAngularVelocity()) * kDeg;
    }
    return storedAngular_ * kDeg;
}
void Rigidbody::setAngularVelocity(Vec3 d) {
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) return;
    storedAngular_ = d / kDeg;
    if (simulated(rec_) && !rec_->kinematic) {
        rec_->body->setAngularVelocity(toBt(storedAngular_) * rec_->body->getAngularFactor());
        rec_->body->activate(true);
    }
}

Vec3 Rigidbody::centerOfMass() const {
    if (comExplicit_) return com_;
    return rec_ && rec_->body ? rec_->com : com_;
}
void Rigidbody::setCenterOfMass(Vec3 local) {
    if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) return;
    com_ = local;
    comExplicit_ = true;
}
// com_ keeps its old value, which centerOfMass() still returns while there is no Bullet body.
void Rigidbody::resetCenterOfMass() { comExplicit_ = false; }

Vec3 Rigidbody::position() const {
    if (simulated(rec_)) {
        btTransform t = rec_->body->getWorldTransform();
        // Bullet's origin is the centre of mass, so the rotated offset is taken off to get the
        // object's origin. With com (0, -0.5, 0) and an unrotated body at (0, 1, 0), the position
        // is (0, 1.5, 0). It uses the record's com, not com_, which a setter may just have
        // changed.
        return toGlm(t.getOrigin() - t.getBasis() * toBt(rec_->com));
    }
    return transform() ? transform()->position() : Vec3(0);
}
Quat Rigidbody::rotation() const {
    if (simulated(rec_)) return math::normalized(toGlm(rec_->body->getWorldTransform().getRotation()));
    return transform() ? transform()->rotation() : Quat(1, 0, 0, 0);
}
Vec3 Rigidbody::worldCenterOfMass() const {
    if (simulated(rec_)) return toGlm(rec_->body->getCenterOfMassPosition());
    return transform() ? position() + rotation() * centerOfMass() : centerOfMass();
}

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) return;
    switch (mode) {
        case ForceMode::Force: pending.force += f; break;
        case ForceMode::Impulse: pending.impulse += f; break;
        case ForceMode::VelocityChange: pending.deltaV += f; break;
        // One step's worth of velocity: 10 m/s² adds 10 * 0.02 = 0.2 m/s.
        case ForceMode::Acceleration: pending.deltaV += f * (float)PhysicsWorld::kFixedStep; break;
    }
    pending.any = true;
}
// Turned to world axes with the rotation at the time of the call; turning later does not redirect
// it.
void Rigidbody::addRelativeForce(Vec3 f, ForceMode mode) { addForce(rotation() * f, mode); }
void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
    if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z)) return;
    switch (mode) {
        case ForceMode::Force: pending.torque += t; break;
        case ForceMode::Impulse: pending.angularImpulse += t; break;
        // Angular velocity changes and accelerations come in degrees like everything else.
        case ForceMode::VelocityChange: pending.deltaW += t / kDeg; break;
        case ForceMode::Acceleration: pending.deltaW += t / kDeg * (float)PhysicsWorld::kFixedStep; break;
    }
    pending.any = true;
}
void Rigidbody::addRelativeTorque(Vec3 t, ForceMode mode) { addTorque(rotation() * t, mode); }
void Rigidbody::addForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) return;
    // The turning effect is the cross product of the arm from the centre of mass with f. It goes
    // straight into pending, since addTorque would read the mass-free modes as degrees. addForce
    // has already set pending.any.
    Vec3 arm = p - worldCenterOfMass();
    addForce(f, mode);
    Vec3 t = glm::cross(arm, f);
    switch (mode) {
        case ForceMode::Force: pending.torque += t; break;
        case ForceMode::Impulse: pending.angularImpulse += t; break;
        case ForceMode::VelocityChange:
        case ForceMode::Acceleration: {
            // Mass-free: scale the torque by the mass so the point gets the change.
            float m = std::max(mass, 1e-4f);
            float k = mode == ForceMode::Acceleration ? (float)PhysicsWorld::kFixedStep : 1.f;
            // With mass 2, a velocity change (0, 0, 3) at arm (1, 0, 0) gives t = (0, -3, 0) and
            // an angular impulse of (0, -6, 0).
            pending.angularImpulse += t * m * k;
            break;
        }
    }
}

Vec3 Rigidbody::getPointVelocity(Vec3 p) const {
    if (simulated(rec_)) {
        settleVelocity(*rec_);
        // Bullet wants the point as an offset from the centre of mass in world axes, not as a
        // world position.
        return toGlm(rec_->body->getVelocityInLocalPoint(toBt(p) - rec_->body->getCenterOfMassPosition()));
    }
    return storedVelocity_ + glm::cross(storedAngular_, p - worldCenterOfMass());
}

bool Rigidbody::isSleeping() const { return simulated(rec_) && rec_->body->getActivationState() == ISLAND_SLEEPING; }
void Rigidbody::wakeUp() {
    if (simulated(rec_)) rec_->body->activate(true);
}

// Starts at t itself and climbs towards the root. A disabled or inactive body does not end the
// search, so a parent's body can still be found; null when there is none.
Rigidbody* nearestRigidbody(const Transform* t) {
    for (; t; t = t->parent()) {
        GameObject* o = t->gameObject();
        if (!o || o->isDestroying()) continue;
        for (auto& c : o->components())
            if (c->typeId() == Rigidbody::staticTypeId() && !c->isDestroying()) {
                auto* rb = static_cast<Rigidbody*>(c.get());
                if (rb->enabled() && o->activeInHierarchy()) return rb;
            }
    }
    return nullptr;
}

}  // namespace eng
