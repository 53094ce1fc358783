/*
 * Simulates wheels as ray-cast suspension struts with slip-curve tyres and turns their contacts
 * into forces on the Bullet body. syncWheel links a wheel record to its body and stores the strut
 * top in the body's frame; stepWheels then needs no transforms. It casts a body's wheels first and
 * solves them second, because the solve depends on how many touch the ground. Torques, steering
 * and curves flow in from public fields, while spin, extension and the ground hit persist in the
 * component for the next step and for the pose and reading methods.
 */
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/physics/WorldInternal.h"

namespace eng {

// ---- friction curve ----
void WheelFrictionCurve::reflect(Reflector& r) {
    r.field("extremumSlip", extremumSlip);
    r.field("extremumValue", extremumValue);
    r.field("asymptoteSlip", asymptoteSlip);
    r.field("asymptoteValue", asymptoteValue);
    r.field("stiffness", stiffness);
}

// With the default forward curve, slip 0.2 gives 1 · 0.5 · 1.5 = 0.75 and slip 0.6 is halfway down
// the fall, also 0.75. An asymptoteSlip at or below the extremum removes the fall, so the curve
// steps straight to asymptoteValue. Negative or non-finite results become 0.
float WheelFrictionCurve::evaluate(float slip) const {
    float s = std::fabs(slip);
    float k = std::max(stiffness, 0.f);
    // The floor keeps s / es defined when the extremum slip is zero, negative or not finite.
    float es = std::isfinite(extremumSlip) ? std::max(extremumSlip, 1e-4f) : 1e-4f;
    float v;
    if (s < es) {
        // Rises with a finite slope and levels off at the extremum.
        float t = s / es;
        v = extremumValue * t * (2 - t);
    } else if (s < asymptoteSlip && asymptoteSlip > es) {
        float u = (s - es) / (asymptoteSlip - es);
        // Smoothstep has zero slope at both ends, so the fall joins the extremum and the flat part
        // without a kink.
        v = extremumValue + (asymptoteValue - extremumValue) * u * u * (3 - 2 * u);
    } else {
        v = asymptoteValue;
    }
    float out = std::max(v, 0.f) * k;
    return std::isfinite(out) ? out : 0.f;
}

void JointSpring::reflect(Reflector& r) {
    r.nonNegativeField("spring", spring);
    r.nonNegativeField("damper", damper);
    r.field("targetPosition", targetPosition);
}

float solveTyreForce(float s0, float D, const WheelFrictionCurve& curve, float load) {
    // The negated comparisons also reject NaN. An infinite D, from a contact with zero effective
    // mass, ends here with no force.
    if (!(load > 0) || !(D > 0) || s0 == 0 || !std::isfinite(s0) || !std::isfinite(load) || !std::isfinite(D))
        return 0;
    // The force is implicit in the slip it leaves: F = load·µ(|s0| − F·D).
    // h(F) = F − load·µ(|s0| − F·D) is ≤ 0 at 0 and > 0 where the slip is
    // used up, so bisection finds a root; stable however stiff the tyre.
    // Regula falsi (Illinois) keeps the bracket and converges in a few steps.
    float a = std::fabs(s0);
    // At F = a / D no slip is left and the curve gives 0, so h there equals hi and is positive.
    // For s0 = 1, D = 0.001 and a load of 1000 on the default forward curve, the bracket is 0 to
    // 1000 N with h from -500 to 1000, and the first guess is 333 N.
    float lo = 0, hi = a / D;
    float hLo = -load * curve.evaluate(a), hHi = hi;
    // The curve gives no friction at this slip, so there is no sign change to search between.
    if (hLo >= 0) return 0;
    int side = 0;
    for (int i = 0; i < 40; ++i) {
        float x = (lo * hHi - hi * hLo) / (hHi - hLo);
        // Rounding can put the secant point on or outside the bracket; the midpoint still makes
        // progress.
        if (!(x > lo && x < hi)) x = 0.5f * (lo + hi);
        float hx = x - load * curve.evaluate(a - x * D);
        if (hx > 0) {
            hi = x;
            hHi = hx;
            // When the same end moves twice running, halving the value kept at the other end pulls
            // the next guess towards it. Otherwise one end could stay put and convergence would
            // crawl.
            if (side == 1) hLo *= 0.5f;
            side = 1;
        } else {
            lo = x;
            hLo = hx;
            if (side == -1) hHi *= 0.5f;
            side = -1;
        }
        if (hi - lo <= 1e-5f * hi + 1e-4f) break;
    }
    float F = 0.5f * (lo + hi);
    return std::isfinite(F) ? std::copysign(F, s0) : 0.f;
}

// ---- component ----
WheelCollider::~WheelCollider() { leave(); }

void WheelCollider::join() {
    // The flag guards against adding the wheel twice; a component without an engine has no world
    // to join.
    if (registered_ || !hasEngine()) return;
    if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->addWheel(this);
}
void WheelCollider::leave() {
    // Disable, destroy and the destructor all come through here, so it has to tolerate a wheel
    // that is not registered.
    if (registered_ && world_) world_->removeWheel(this);
}
void WheelCollider::onEnable() {
    // Starts fully extended, so a pose asked for before the first step shows the wheel hanging at
    // the end of its travel.
    extension_ = std::max(suspensionDistance, 0.f);
    join();
}
void WheelCollider::onDisable() { leave(); }
void WheelCollider::onDestroy() { leave(); }

Rigidbody* WheelCollider::attachedRigidbody() const { return nearestRigidbody(transform()); }

void WheelCollider::reflect(Reflector& r) {
    r.field("center", center);
    r.nonNegativeField("radius", radius);
    r.positiveField("mass", mass);
    r.nonNegativeField("suspensionDistance", suspensionDistance);
    r.field("suspensionSpring", suspensionSpring);
    r.field("forwardFriction", forwardFriction);
    r.field("sidewaysFriction", sidewaysFriction);
    r.field("motorTorque", motorTorque);
    r.field("brakeTorque", brakeTorque);
    r.field("steerAngle", steerAngle);
    r.field("motorTorqueGain", motorTorqueGain);
    r.field("brakeTorqueGain", brakeTorqueGain);
    // Readings: shown in dumps; data may carry them (copies do) and they are ignored.
    float rp = rpm();
    // The reflector gets locals, so a value loaded into a reading never reaches the simulation
    // state.
    bool g = grounded_;
    float fs = hit_.forwardSlip, ss = hit_.sidewaysSlip, force = hit_.force;
    r.field("rpm", rp);
    r.field("isGrounded", g);
    r.field("forwardSlip", fs);
    r.field("sidewaysSlip", ss);
    r.field("suspensionForce", force);
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!grounded_) {
        hit = WheelHit{};
        return false;
    }
    hit = hit_;
    // hit_ is stored with a null collider; the pointer is looked up through the Ref at the time of
    // asking.
    hit.collider = hitCollider_.get();
    return true;
}

void WheelCollider::getWorldPose(Vec3& pos, Quat& rot) const {
    const Transform* t = transform();
    if (!t) {
        pos = Vec3(0);
        rot = Quat(1, 0, 0, 0);
        return;
    }
    Quat base = t->rotation();
    Vec3 top = t->transformPoint(center);
    Vec3 up = base * Vec3(0, 1, 0);
    // An unregistered wheel has no simulated extension to trust, so it is drawn at full travel.
    float ext = registered_ ? extension_ : std::max(suspensionDistance, 0.f);
    pos = top - up * ext;
    // Read right to left: spin about the axle, then steer about the up axis, then the object's
    // rotation. Swapping the first two would make the axle wobble as a steered wheel turns.
    rot = base * math::angleAxis(steerAngle, Vec3(0, 1, 0)) * math::angleAxis(spinDegrees_, Vec3(1, 0, 0));
}

// ---- simulation ----
void PhysicsImpl::syncWheel(WheelRec& r) {
    WheelCollider* w = r.w;
    Transform* t = w->transform();
    if (!t || !w->gameObject() || w->gameObject()->isDestroying()) {
        // The body holds a raw pointer to this record, so it must be unlinked before the record
        // lets go of the body.
        if (r.body) {
            auto& v = r.body->wheels;
            v.erase(std::remove(v.begin(), v.end(), &r), v.end());
        }
        r.body = nullptr;
        return;
    }
    unsigned long long st = t->hierarchyStamp();
    // A wheel without a body never takes this shortcut and searches again at each sync.
    if (st == r.stamp && !membershipDirty && r.body) return;
    r.stamp = st;
    BodyRec* nb = findBody(w->gameObject());
    if (nb != r.body) {
        if (r.body) {
            auto& v = r.body->wheels;
            v.erase(std::remove(v.begin(), v.end(), &r), v.end());
        }
        r.body = nb;
        if (nb) nb->wheels.push_back(&r);
    }
    if (r.body) {
        // The scale goes into the offset here, because the rigid pose it is multiplied with has to
        // stay free of scale.
        btTransform top = objectPose(t) * btTransform(btQuaternion::getIdentity(), toBt(w->center * t->lossyScale()));
        r.local = objectPose(r.body->rb->transform()).inverse() * top;
    }
}

namespace {
struct WheelCast {
    WheelRec* rec = nullptr;
    bool hit = false;
    RaycastHit h;
    ColliderRec* hitRec = nullptr;
    btVector3 top, up, fwd, right;
};
}  // namespace

// dt must be positive, since holding forces and torques are found by dividing by it. Forces are
// only accumulated on the bodies here; velocities stay as they were, so a body's wheels are solved
// from the same starting motion whatever their order.
void PhysicsImpl::stepWheels(float dt) {
    static thread_local std::vector<WheelCast> casts;
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (b.wheels.empty() || !b.body || !b.inWorld) continue;
        btRigidBody* body = b.body.get();
        bool dynamic = !b.kinematic;
        bool asleep = body->getActivationState() == ISLAND_SLEEPING;
        if (asleep) {
            bool wake = false;
            // The comparison is with the last step simulated awake: lowering the brake from 500 to
            // 0 wakes the body, raising it does not.
            for (WheelRec* wr : b.wheels)
                if (wr->w->motorTorque != 0 || wr->w->steerAngle != wr->lastSteer ||
                    wr->w->brakeTorque < wr->w->lastBrake_)
                    wake = true;  // a released brake lets a truck on a slope roll
            if (!wake) continue;  // resting: keep the last readings
            body->activate(true);
        }
        // Bullet's body frame sits at the centre of mass; shifting by -com gives the object's
        // frame, in which the wheel's local pose is stored.
        btTransform objT = body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-b.com));
        casts.clear();
        int grounded = 0;
        for (WheelRec* wr : b.wheels) {
            WheelCollider& w = *wr->w;
            // Recorded before the enabled test: a disabled wheel with a changed steer angle would
            // otherwise wake the body again and again.
            wr->lastSteer = w.steerAngle;
            w.lastBrake_ = w.brakeTorque;
            WheelCast c;
            c.rec = wr;
            if (!w.isActiveAndEnabled()) {
                w.grounded_ = false;
                w.hit_ = WheelHit{};
                continue;
            }
            btTransform wt = objT * wr->local;
            c.top = wt.getOrigin();
            btMatrix3x3 basis = wt.getBasis();
            c.up = basis * btVector3(0, 1, 0);
            float steerDeg = std::isfinite(w.steerAngle) ? w.steerAngle : 0.f;
            // A positive angle turns +Z towards +X, which is to the right.
            btQuaternion steer(c.up, steerDeg * math::kDeg2Rad);
            c.fwd = quatRotate(steer, basis * btVector3(0, 0, 1));
            c.right = quatRotate(steer, basis * btVector3(1, 0, 0));
            // These fallbacks must match those in the solving loop below, or the ray length and
            // the compression would disagree.
            float r = std::isfinite(w.radius) ? std::max(w.radius, 1e-3f) : 0.5f;
            float susp = std::isfinite(w.suspensionDistance) ? std::max(w.suspensionDistance, 0.f) : 0.f;
            RayQuery q;
            // Reaches the bottom of a fully extended wheel: 0.3 travel and 0.5 radius give 0.8.
            // The final false in the cast below keeps it from syncing the game's changes in the
            // middle of a step.
            q.maxDistance = susp + r;
            q.layerMask = ~0;
            q.hitTriggers = false;
            q.ignoreBody = b.rb;
            Ray ray{toGlm(c.top), -toGlm(c.up)};
            c.hit = raycast(ray, c.h, q, &c.hitRec, false);
            if (c.hit) ++grounded;
            casts.push_back(c);
        }

        const btVector3 comW = body->getCenterOfMassPosition();
        // Gravity this step adds to every contact's speed; the tyres see it
        // coming, so a braked truck on a slope is held, not caught a step late.
        const btVector3 gStep = body->getGravity() * dt;
        const btVector3 v = body->getLinearVelocity();
        const btVector3 om = body->getAngularVelocity();
        const float invM = body->getInvMass();
        const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
        for (WheelCast& c : casts) {
            WheelCollider& w = *c.rec->w;
            float r = std::isfinite(w.radius) ? std::max(w.radius, 1e-3f) : 0.5f;
            float susp = std::isfinite(w.suspensionDistance) ? std::max(w.suspensionDistance, 0.f) : 0.f;
            // Spin inertia of a solid disc, ½·m·r²: 20 kg at 0.5 m gives 2.5 kg·m². The floors on
            // mass and radius keep later divisions by it finite.
            float Iw = 0.5f * (std::isfinite(w.mass) ? std::max(w.mass, 0.01f) : 20.f) * r * r;
            float Tm = w.motorTorque * w.motorTorqueGain;
            float Tb = std::max(0.f, w.brakeTorque * w.brakeTorqueGain);
            if (!std::isfinite(Tm)) Tm = 0;
            if (!std::isfinite(Tb)) Tb = 0;
            if (!c.hit) {
                // In the air: the motor spins the wheel, the brake holds it.
                float hold = -Iw * w.omega_ / dt - Tm;
                // hold is the torque that would stop the wheel within this step. With inertia 2.5,
                // 10 rad/s, dt 0.02 and no motor it is -1250; a brake of 1000 leaves 2 rad/s, and
                // the next step needs just -250 and stops it. Without this test the brake would
                // spin the wheel backwards.
                if (Tb > 0 && std::fabs(hold) <= Tb) w.omega_ = 0;
                else w.omega_ += dt / Iw * (Tm + (Tb > 0 ? std::copysign(Tb, hold) : 0.f));
                w.grounded_ = false;
                w.hit_ = WheelHit{};
                w.hitCollider_.reset();
                w.extension_ = susp;
                w.spinDegrees_ = std::fmod(w.spinDegrees_ + w.omega_ * dt * math::kRad2Deg, 360.f);
                continue;
            }
            btVector3 P = toBt(c.h.point);
            btVector3 n = toBt(c.h.normal);
            // A hit at 0.65 with radius 0.5 gives extension 0.15, and compression 0.15 of a 0.3
            // travel. Past full compression the spring term stops growing.
            float ext = std::clamp(c.h.distance - r, 0.f, susp);
            float compression = susp - ext;
            float rest = 0;
            btVector3 rel = P - comW;
            btVector3 vp = v + om.cross(rel);
            btRigidBody* ground = nullptr;
            if (c.hitRec && c.hitRec->body && c.hitRec->body->body && c.hitRec->body->inWorld) {
                ground = c.hitRec->body->body.get();
                // A kinematic body's velocity is worked out lazily, so it has to be settled before
                // it is read on the next line.
                settleVelocity(*c.hitRec->body);
                vp -= ground->getVelocityInLocalPoint(P - ground->getCenterOfMassPosition());
            }
            // Positive while the strut shortens, so the damper adds to the spring on the way in
            // and takes from it on rebound.
            float compVel = -vp.dot(c.up);
            float target = std::isfinite(w.suspensionSpring.targetPosition) ? w.suspensionSpring.targetPosition : 0.5f;
            rest = std::clamp(target, 0.f, 1.f) * susp;
            // The damper is solved implicitly against the mass the contact
            // moves along the strut: a stiff damper on a light or narrow body
            // (a trailer rolling on its axles) would otherwise overshoot every
            // step and set the body buzzing, and loads on it would walk.
            float damper = std::isfinite(w.suspensionSpring.damper) ? std::max(w.suspensionSpring.damper, 0.f) : 0.f;
            if (dynamic && damper > 0) {
                btVector3 aN = rel.cross(c.up);
                // Inverse mass felt at the contact, rotation included, times the wheels sharing
                // it. For 1000 kg on four wheels, ignoring rotation, kN is 0.004, and a damper of
                // 4500 at dt 0.02 drops to 4500 / 1.36, about 3309.
                float kN = (invM + aN.dot(invI * aN)) * (float)std::max(grounded, 1);
                if (kN > 0) damper /= 1.f + damper * dt * kN;
            }
            float Fz = w.suspensionSpring.spring * (compression - rest) + damper * compVel;
            // The ground can push but not pull, so a fast rebound gives zero load rather than a
            // downward tug.
            if (!std::isfinite(Fz) || Fz < 0) Fz = 0;
            if (!std::isfinite(w.omega_)) w.omega_ = 0;

            // Tyre axes in the ground plane.
            btVector3 fwdG = c.fwd - n * c.fwd.dot(n);
            // The forward axis can lie along the normal, leaving nothing to normalise once
            // projected.
            if (fwdG.length2() < 1e-12f) fwdG = c.fwd;
            fwdG.normalize();
            btVector3 sideG = c.right - n * c.right.dot(n);
            // Makes the two axes perpendicular on tilted ground, so neither tyre force does part
            // of the other's work.
            sideG -= fwdG * sideG.dot(fwdG);
            if (sideG.length2() < 1e-12f) sideG = fwdG.cross(n);
            sideG.normalize();
            float vLong = vp.dot(fwdG);
            float vLat = vp.dot(sideG);
            const float gLong = gStep.dot(fwdG), gLat = gStep.dot(sideG);

            // Mass the contact moves along each axis, shared by the grounded wheels.
            float share = (float)std::max(grounded, 1);
            // Each wheel is solved alone. Without the share, four wheels would each cancel the
            // whole slip and overshoot fourfold; 1000 kg pushed through its centre counts as 250
            // kg per wheel.
            float mLong = 0, mLat = 0;
            if (dynamic) {
                btVector3 aL = rel.cross(fwdG), aS = rel.cross(sideG);
                float kL = invM + aL.dot(invI * aL), kS = invM + aS.dot(invI * aS);
                mLong = kL > 0 ? 1.f / (kL * share) : 0;
                mLat = kS > 0 ? 1.f / (kS * share) : 0;
            }

            float Fx = 0, Fy = 0, omegaNew = w.omega_;
            if (!dynamic) {
                // A body moved by its transform rolls its wheels with it.
                omegaNew = vLong / r;
            } else {
                // Slip removed per newton in one step: the force slows the wheel and speeds up the
                // body. With dt 0.02, r 0.5, inertia 2.5 and 250 kg it is 0.02 · (0.1 + 0.004) =
                // 0.00208 m/s.
                const float Dspin = dt * (r * r / Iw + 1.f / mLong);
                auto spin = [&](float T) {
                    // Slip the step would end with if the tyre gave no force; positive means the
                    // tread outruns the ground and drives the body forward.
                    float s0 = w.omega_ * r + dt * r * T / Iw - (vLong + gLong);
                    float F = solveTyreForce(s0, Dspin, w.forwardFriction, Fz);
                    return F;
                };
                bool locked = false;
                float Tapplied = Tm;
                if (Tb > 0) {
                    // A locked tyre that can hold the contact still does so
                    // exactly (static grip); past that it slides on the curve.
                    const float vNext = vLong + gLong;
                    // Force that brings the contact to rest within the step: 0.1 m/s with 250 kg
                    // at dt 0.02 needs -1250 N, which a peak grip of 3000 N can supply.
                    const float fHold = -vNext * mLong / dt;
                    const float fStatic = std::max(w.forwardFriction.extremumValue, w.forwardFriction.asymptoteValue) *
                                          std::max(w.forwardFriction.stiffness, 0.f) * Fz;
                    float Flock = std::fabs(fHold) <= fStatic ? fHold
                                                              : solveTyreForce(-vNext, dt / mLong, w.forwardFriction, Fz);
                    // Brake torque needed to keep the wheel still against its spin, the motor and
                    // the tyre. For a still wheel with no motor, -1250 N at radius 0.5 needs 625
                    // N·m; a weaker brake slips and acts as a plain torque at its limit.
                    float hold = -Iw * w.omega_ / dt - Tm + Flock * r;
                    if (std::fabs(hold) <= Tb) {
                        locked = true;
                        Fx = Flock;
                    } else {
                        Tapplied = Tm + std::copysign(Tb, hold);
                    }
                }
                if (!locked) Fx = spin(Tapplied);
                Fy = solveTyreForce(vLat + gLat, dt / mLat, w.sidewaysFriction, Fz);
                // Grip is shared between driving and cornering.
                float fxMax = std::max(w.forwardFriction.extremumValue, w.forwardFriction.asymptoteValue) *
                              std::max(w.forwardFriction.stiffness, 0.f) * Fz;
                float fyMax = std::max(w.sidewaysFriction.extremumValue, w.sidewaysFriction.asymptoteValue) *
                              std::max(w.sidewaysFriction.stiffness, 0.f) * Fz;
                // Limits the pair to an ellipse: both at their peak give e = 2, so each is scaled
                // by about 0.71. An axis without grip is left out, as its ratio would divide by
                // zero.
                if (fxMax > 0 && fyMax > 0) {
                    float e = (Fx / fxMax) * (Fx / fxMax) + (Fy / fyMax) * (Fy / fyMax);
                    if (e > 1) {
                        float s = 1.f / std::sqrt(e);
                        Fx *= s;
                        Fy *= s;
                    }
                }
                // Must follow the ellipse scaling, so that the wheel feels the same tyre force as
                // the body and spins up when cornering takes grip away.
                omegaNew = locked ? 0.f : w.omega_ + dt / Iw * (Tapplied - Fx * r);
                // A brake alone may stop the wheel but not reverse it; with motor torque a
                // reversal is allowed.
                if (!locked && Tb > 0 && Tm == 0 && omegaNew * w.omega_ < 0) omegaNew = 0;
                // The ground pushes back along its normal: a spring force
                // along the tilted strut would shove a pitched truck along
                // the road, so it would creep with no one at the wheel.
                btVector3 F = n * Fz + fwdG * Fx - sideG * Fy;
                body->applyForce(F, rel);
                // A dynamic ground body takes the opposite force and is woken to respond; a
                // kinematic one is not pushed.
                if (ground && !c.hitRec->body->kinematic) {
                    ground->applyForce(-F, P - ground->getCenterOfMassPosition());
                    ground->activate(true);
                }
            }
            if (!std::isfinite(omegaNew)) omegaNew = 0;
            w.omega_ = omegaNew;
            w.spinDegrees_ = std::fmod(w.spinDegrees_ + w.omega_ * dt * math::kRad2Deg, 360.f);
            w.grounded_ = true;
            w.extension_ = ext;
            WheelHit& h = w.hit_;
            h.point = c.h.point;
            h.normal = c.h.normal;
            h.forwardDir = toGlm(fwdG);
            h.sidewaysDir = toGlm(sideG);
            h.force = Fz;
            h.collider = nullptr;
            // Reassigned on a change of collider, so rolling over the same ground does not rebuild
            // the Ref at each step.
            if (w.hitCollider_.get() != c.h.collider) w.hitCollider_ = Ref<Collider>(c.h.collider);
            // Slip left after gravity and the tyre force have acted, not the slip the step began
            // with, so a held wheel reads close to zero.
            h.forwardSlip = dynamic ? w.omega_ * r - (vLong + gLong + Fx * dt / mLong) : 0.f;
            h.sidewaysSlip = dynamic ? vLat + gLat - Fy * dt / mLat : vLat;
        }
    }
}

}  // namespace eng
