#pragma once
// A wheel on a child of a rigid body: a ray-cast spring-damper suspension and
// a slip-curve tyre, applied as forces on the body. Ray casts never hit it.
#include "engine/core/Physics.h"
#include "engine/core/Ref.h"

namespace eng {

class PhysicsWorld;

// Tyre force per unit of load, by slip speed (m/s): a rise to the extremum,
// a fall to the asymptote, flat beyond. The curve is scaled by `stiffness`.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1;
    void reflect(Reflector& r);
    // Friction coefficient at a slip speed (either sign), stiffness applied.
    float evaluate(float slip) const;
    bool operator==(const WheelFrictionCurve&) const = default;
};

struct JointSpring {
    float spring = 35000;    // N/m
    float damper = 4500;     // N·s/m
    float targetPosition = 0.5f;  // rest point along the travel: 0 fully extended, 1 fully compressed
    void reflect(Reflector& r);
};

struct WheelHit {
    Vec3 point{0};
    Vec3 normal{0};
    Vec3 forwardDir{0};
    Vec3 sidewaysDir{0};
    float force = 0;         // suspension force, N
    float forwardSlip = 0;   // rolling surface speed minus ground speed, m/s
    float sidewaysSlip = 0;  // lateral sliding speed of the contact, m/s
    Collider* collider = nullptr;
};

class WheelCollider final : public Collider {
    HAULER_COMPONENT(WheelCollider)
public:
    Vec3 center{0};  // local offset of the suspension top
    float radius = 0.5f;
    float mass = 20;  // of the wheel, for its spin
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
    WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
    float motorTorque = 0;   // N·m, before the gain
    float brakeTorque = 0;   // N·m, before the gain
    float steerAngle = 0;    // degrees about the wheel's up axis, positive turns right
    float motorTorqueGain = 1;
    float brakeTorqueGain = 1;

    ~WheelCollider() override;
    void reflect(Reflector& r) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    Rigidbody* attachedRigidbody() const override;

    float rpm() const { return omega_ * 60.f / (2.f * 3.14159265358979f); }
    bool isGrounded() const { return grounded_; }
    // False and a cleared hit (no collider, zero slip) when in the air.
    bool getGroundHit(WheelHit& hit) const;
    // Centre and rotation of the wheel (steer and spin included).
    void getWorldPose(Vec3& pos, Quat& rot) const;
    // Length of the suspension below its top (suspensionDistance in the air).
    float suspensionExtension() const { return extension_; }

    // ---- for the physics ----
    PhysicsWorld* world_ = nullptr;
    float omega_ = 0;        // rad/s, positive rolls forward
    float spinDegrees_ = 0;  // accumulated, for the pose
    float extension_ = 0.3f;
    bool grounded_ = false;
    WheelHit hit_;
    Ref<Collider> hitCollider_;
    bool registered_ = false;
    float lastBrake_ = 0;    // brake torque of the last simulated step

private:
    void join();
    void leave();
};

}  // namespace eng
