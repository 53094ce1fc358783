/*
 * Turns joint components into Bullet constraints and keeps them matched to bodies that come, go
 * and are rebuilt. A component registers with the physics world while enabled, which gives it a
 * record but no constraint yet. Each full sync then runs syncJoints after the bodies are rebuilt;
 * it makes, keeps or destroys the constraint according to the state of both bodies. The anchor and
 * the relative rotation found the first time are stored on the component, so a constraint made
 * again later keeps the same rest pose.
 */
#include "engine/physics/Joints.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/physics/WorldInternal.h"

namespace eng {

Joint::~Joint() { leave(); }
void Joint::join() {
    // Without a physics world nothing is registered here; the PhysicsWorld constructor picks up
    // joints that were enabled before it.
    if (world_ || !hasEngine()) return;
    if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->addJoint(this);
}
// removeJoint clears world_, so disabling, destroying and the destructor may each call this and
// the later calls do nothing.
void Joint::leave() {
    if (world_) world_->removeJoint(this);
}
void Joint::onEnable() { join(); }
void Joint::onDisable() { leave(); }
void Joint::onDestroy() { leave(); }

void Joint::reflectBase(Reflector& r) {
    r.field("connectedBody", connectedBody);
    r.field("anchor", anchor);
    r.field("axis", axis);
    r.field("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    r.field("connectedAnchor", connectedAnchor);
    r.field("enableCollision", enableCollision);
}

void FixedJoint::reflect(Reflector& r) { reflectBase(r); }
void BallJoint::reflect(Reflector& r) { reflectBase(r); }

void JointLimits::reflect(Reflector& r) {
    r.field("min", min);
    r.field("max", max);
}

void HingeJoint::reflect(Reflector& r) {
    reflectBase(r);
    r.field("useLimits", useLimits);
    r.field("limits", limits);
}

// Gives 0 while the hinge has no constraint, for example while a body is missing. The angle is
// measured from the pose in which the joint was first made.
float HingeJoint::angle() const {
    if (!rec_ || !rec_->constraint) return 0;
    auto* h = dynamic_cast<btHingeConstraint*>(rec_->constraint.get());
    return h ? const_cast<btHingeConstraint*>(h)->getHingeAngle() * math::kRad2Deg : 0.f;
}

void CharacterJoint::reflect(Reflector& r) {
    reflectBase(r);
    r.field("swingAxis", swingAxis);
    r.field("lowTwistLimit", lowTwistLimit);
    r.field("highTwistLimit", highTwistLimit);
    r.field("swing1Limit", swing1Limit);
    r.field("swing2Limit", swing2Limit);
}

// ---- Bullet side ----
void PhysicsImpl::destroyJoint(JointRec& j) {
    if (j.constraint) world->removeConstraint(j.constraint.get());
    j.constraint.reset();
}

namespace {

btVector3 unitOr(Vec3 v, btVector3 fallback) {
    btVector3 b = toBt(v);
    // Written as a negated test so that NaN also falls back; the second test catches infinite
    // lengths.
    if (!(b.length2() > 1e-12f) || !std::isfinite(b.length2())) return fallback;
    return b.normalized();
}

// Columns: primary along `first`, second as close to `second` as allows.
btMatrix3x3 frameBasis(btVector3 first, btVector3 second, int primaryAxis) {
    btVector3 a = first;
    // Removes the part of second that lies along a, leaving a perpendicular. If the two are
    // parallel, as for a hinge about y with the default second (0, 1, 0), nothing is left and any
    // perpendicular is taken instead.
    btVector3 b = second - a * a.dot(second);
    if (b.length2() < 1e-8f) {
        btVector3 p, q;
        btPlaneSpace1(a, p, q);
        b = p;
    }
    b.normalize();
    btVector3 c = a.cross(b);
    btMatrix3x3 m;
    if (primaryAxis == 0) m.setValue(a.x(), b.x(), c.x(), a.y(), b.y(), c.y(), a.z(), b.z(), c.z());
    // Hinges turn about z: (b, c, a) keeps a right-handed frame.
    else m.setValue(b.x(), c.x(), a.x(), b.y(), c.y(), a.y(), b.z(), c.z(), a.z());
    return m;
}

}  // namespace

// The body must sit on the joint's own object; ancestors are not searched. A joint whose bodies
// are not ready loses its constraint but keeps its record, and is tried again at each full sync.
void PhysicsImpl::syncJoints() {
    for (auto& jp : joints) {
        JointRec& jr = *jp;
        Joint* j = jr.j;
        BodyRec* a = bodyByObject.get(j->gameObject());
        Rigidbody* cb = j->connectedBody.get();
        BodyRec* b = nullptr;
        bool ready = a && a->body && a->inWorld && !a->dirty;
        if (cb) {
            b = cb->world_ == owner ? cb->rec_ : nullptr;
            // A joint from a body to itself is never made.
            ready = ready && b && b->body && b->inWorld && !b->dirty && b != a;
        }
        if (!ready) {
            destroyJoint(jr);
            continue;
        }
        // rebuildBody raises the generation, and may move the centre of mass that the frames are
        // measured from, so a new generation means a new constraint. Joint fields are not
        // compared: they are read when the constraint is made.
        if (jr.constraint && jr.a == a && jr.b == b && jr.genA == a->generation && (!b || jr.genB == b->generation))
            continue;
        destroyJoint(jr);

        btRigidBody& A = *a->body;
        btRigidBody& B = b ? *b->body : btTypedConstraint::getFixedBody();
        // Bullet places a body by its centre of mass, so the offset is undone to get the object's
        // pose. Unrotated, a body at x = 6 with com.x = 1 gives an object at x = 5.
        btTransform objA = A.getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-a->com));
        Vec3 scaleA = j->transform()->lossyScale();
        // The poses hold no scale, so it goes into the point: an anchor at 1 under a scale of 2
        // lies 2 from the object's origin.
        btVector3 anchorLocal = toBt(j->anchor * scaleA);
        btVector3 anchorWorld = objA * anchorLocal;
        btTransform objB = b ? b->body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-b->com))
                             : btTransform::getIdentity();
        Vec3 scaleB = b ? b->rb->transform()->lossyScale() : Vec3(1);
        auto safeDiv = [](Vec3 v, Vec3 s) {
            return Vec3(s.x != 0 ? v.x / s.x : v.x, s.y != 0 ? v.y / s.y : v.y, s.z != 0 ? v.z / s.z : v.z);
        };
        // Done once per component. Taking it again at a rebuild would turn any drift between the
        // bodies into the new rest position. The division by scale is undone where the anchor is
        // used, and a zero scale leaves the value as it is.
        if (j->autoConfigureConnectedAnchor && !j->anchorResolved_) {
            j->connectedAnchor = b ? safeDiv(toGlm(objB.inverse() * anchorWorld), scaleB) : toGlm(anchorWorld);
            j->anchorResolved_ = true;
        }
        btVector3 pivotBWorld = b ? objB * toBt(j->connectedAnchor * scaleB) : toBt(j->connectedAnchor);

        btVector3 axis = unitOr(j->axis, btVector3(1, 0, 0));
        btVector3 second(0, 1, 0);
        if (auto* cj = dynamic_cast<CharacterJoint*>(j)) second = unitOr(cj->swingAxis, btVector3(0, 1, 0));
        bool hinge = dynamic_cast<HingeJoint*>(j) != nullptr;
        // The hinge constraint turns about its frame's z, while the six-axis constraint takes x as
        // the twist axis.
        btMatrix3x3 basis = frameBasis(axis, second, hinge ? 2 : 0);
        btTransform frameObjA(basis, anchorLocal);
        // Constraint frames are relative to the centre of mass: an anchor at x = 2 with com.x =
        // 0.5 ends up at 1.5.
        btTransform frameA = btTransform(btQuaternion::getIdentity(), toBt(-a->com)) * frameObjA;
        // Kept from the first build, so a door rebuilt while open at 30 degrees still reads 30 and
        // not 0.
        if (!j->referenceResolved_) {
            j->referenceRotation_ = toGlm(objB.getRotation().inverse() * objA.getRotation());
            j->referenceResolved_ = true;
        }
        // The same frame seen from the connected body, as it was at the start.
        btVector3 pivotB = b ? toBt(j->connectedAnchor * scaleB) : pivotBWorld;
        btTransform frameObjB(btMatrix3x3(toBt(j->referenceRotation_)) * basis, pivotB);
        btTransform frameB = (b ? btTransform(btQuaternion::getIdentity(), toBt(-b->com)) : btTransform::getIdentity()) * frameObjB;

        std::unique_ptr<btTypedConstraint> c;
        if (hinge) {
            auto* hj = static_cast<HingeJoint*>(j);
            auto h = std::make_unique<btHingeConstraint>(A, B, frameA, frameB);
            if (hj->useLimits)
                h->setLimit(hj->limits.min * math::kDeg2Rad, hj->limits.max * math::kDeg2Rad);
            c = std::move(h);
        } else if (auto* cj = dynamic_cast<CharacterJoint*>(j)) {
            auto g = std::make_unique<btGeneric6DofSpring2Constraint>(A, B, frameA, frameB, RO_XYZ);
            g->setLinearLowerLimit(btVector3(0, 0, 0));
            g->setLinearUpperLimit(btVector3(0, 0, 0));
            // Sorted because Bullet treats a lower limit above the upper one as a free axis.
            float lo = std::min(cj->lowTwistLimit, cj->highTwistLimit) * math::kDeg2Rad;
            float hi = std::max(cj->lowTwistLimit, cj->highTwistLimit) * math::kDeg2Rad;
            // The middle angle of the XYZ order covers only 90 degrees either way, so a limit of
            // 120 becomes 89. The sign is dropped, as swing is the same both ways.
            float s1 = std::clamp(std::fabs(cj->swing1Limit), 0.f, 89.f) * math::kDeg2Rad;
            float s2 = std::clamp(std::fabs(cj->swing2Limit), 0.f, 179.f) * math::kDeg2Rad;
            g->setAngularLowerLimit(btVector3(lo, -s1, -s2));
            g->setAngularUpperLimit(btVector3(hi, s1, s2));
            c = std::move(g);
        } else if (dynamic_cast<BallJoint*>(j)) {
            // Uses just the anchor points; the axis has no effect on a ball joint.
            c = std::make_unique<btPoint2PointConstraint>(A, B, frameA.getOrigin(), frameB.getOrigin());
        } else {
            // Equal limits of zero on all six axes lock the two frames together.
            auto g = std::make_unique<btGeneric6DofSpring2Constraint>(A, B, frameA, frameB, RO_XYZ);
            g->setLinearLowerLimit(btVector3(0, 0, 0));
            g->setLinearUpperLimit(btVector3(0, 0, 0));
            g->setAngularLowerLimit(btVector3(0, 0, 0));
            g->setAngularUpperLimit(btVector3(0, 0, 0));
            c = std::move(g);
        }
        // The flag tells Bullet to switch off collisions between the linked bodies, hence the
        // negation.
        world->addConstraint(c.get(), !j->enableCollision);
        A.activate(true);
        // Without a connected body, B is Bullet's shared fixed body and is not woken.
        if (b) B.activate(true);
        jr.constraint = std::move(c);
        jr.a = a;
        jr.b = b;
        jr.genA = a->generation;
        jr.genB = b ? b->generation : 0;
    }
}

}  // namespace eng
