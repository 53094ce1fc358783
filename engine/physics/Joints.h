#pragma once
// Joints between the body of their own object and `connectedBody` (or a fixed
// point in the world when that is empty). They take effect once both bodies
// are simulated and follow them through rebuilds.
#include "engine/core/Physics.h"
#include "engine/core/Ref.h"

namespace eng {

class PhysicsWorld;
struct JointRec;

class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vec3 anchor{0};           // in this object's local frame
    Vec3 axis{1, 0, 0};       // in this object's local frame
    // When set, connectedAnchor is taken from where the anchor is the first
    // time the joint is made.
    bool autoConfigureConnectedAnchor = true;
    Vec3 connectedAnchor{0};  // in the connected body's local frame (world without one)
    bool enableCollision = false;

    ~Joint() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    PhysicsWorld* world_ = nullptr;
    JointRec* rec_ = nullptr;
    bool anchorResolved_ = false;
    // Rotation of this body's frame in the connected one's when the joint was
    // first made: rebuilds (a new centre of mass, a new shape) keep the zero.
    Quat referenceRotation_{1, 0, 0, 0};
    bool referenceResolved_ = false;

protected:
    void reflectBase(Reflector& r);

private:
    void join();
    void leave();
};

// Holds the two bodies in their relative pose.
class FixedJoint final : public Joint {
    HAULER_COMPONENT(FixedJoint)
public:
    void reflect(Reflector& r) override;
};

struct JointLimits {
    float min = 0;  // degrees
    float max = 0;
    void reflect(Reflector& r);
};

// Turns about `axis` through the anchor, optionally within limits.
class HingeJoint final : public Joint {
    HAULER_COMPONENT(HingeJoint)
public:
    bool useLimits = false;
    JointLimits limits;
    void reflect(Reflector& r) override;
    // Current angle about the axis, degrees.
    float angle() const;
};

// A ball joint with limits: twist about `axis` in [lowTwistLimit,
// highTwistLimit], swing about `swingAxis` within swing1Limit and about the
// third axis within swing2Limit (degrees; swing limits below 90).
class CharacterJoint final : public Joint {
    HAULER_COMPONENT(CharacterJoint)
public:
    Vec3 swingAxis{0, 1, 0};
    float lowTwistLimit = -20;
    float highTwistLimit = 70;
    float swing1Limit = 40;
    float swing2Limit = 40;
    void reflect(Reflector& r) override;
};

// A free ball joint: the anchors stay together, any rotation.
class BallJoint final : public Joint {
    HAULER_COMPONENT(BallJoint)
public:
    void reflect(Reflector& r) override;
};

}  // namespace eng
