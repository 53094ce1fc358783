#pragma once
// A rigid body: its object and the colliders below it (down to the next body)
// move as one under forces, gravity and contacts.
#include "engine/core/Physics.h"

namespace eng {

class PhysicsWorld;
struct BodyRec;

enum class ForceMode {
    Force = 0,           // newtons, over the next step
    Impulse = 1,         // newton-seconds, at the next step
    VelocityChange = 2,  // metres per second, at the next step, mass ignored
    Acceleration = 5,    // metres per second squared, over the next step, mass ignored
};

// Freeze flags, world axes.
namespace RigidbodyConstraints {
constexpr int None = 0;
constexpr int FreezePositionX = 2;
constexpr int FreezePositionY = 4;
constexpr int FreezePositionZ = 8;
constexpr int FreezePosition = 14;
constexpr int FreezeRotationX = 16;
constexpr int FreezeRotationY = 32;
constexpr int FreezeRotationZ = 64;
constexpr int FreezeRotation = 112;
constexpr int FreezeAll = 126;
}  // namespace RigidbodyConstraints

class Rigidbody final : public Component {
    HAULER_COMPONENT(Rigidbody)
public:
    // Plain fields: the physics reads them before every step.
    float mass = 1;
    float drag = 0;            // linear, per second
    float angularDrag = 0.05f;  // per second
    bool useGravity = true;
    bool isKinematic = false;  // follows its transform, pushes but is not pushed
    bool interpolate = false;  // transform shows the pose between the last two steps
    int constraints = RigidbodyConstraints::None;

    ~Rigidbody() override;
    void reflect(Reflector& r) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    // Degrees per second, world axes.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 degreesPerSecond);

    // Centre of mass in the object's local frame. Computed from the colliders
    // until set; setting it never moves the body.
    Vec3 centerOfMass() const;
    void setCenterOfMass(Vec3 local);
    void resetCenterOfMass();
    bool hasExplicitCenterOfMass() const { return comExplicit_; }
    Vec3 worldCenterOfMass() const;

    // Forces and impulses act at the next step, then clear.
    void addForce(Vec3 f, ForceMode mode = ForceMode::Force);
    void addRelativeForce(Vec3 f, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 t, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vec3 t, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    Vec3 getPointVelocity(Vec3 worldPoint) const;

    // The simulated pose (the transform may show an interpolated one).
    Vec3 position() const;
    Quat rotation() const;

    bool isSleeping() const;
    void wakeUp();

    // ---- for the physics ----
    struct Pending {
        Vec3 force{0}, torque{0};                 // N, N·m, over the step
        Vec3 impulse{0}, angularImpulse{0};       // N·s, N·m·s
        Vec3 deltaV{0}, deltaW{0};                // m/s, rad/s, mass ignored
        bool any = false;
    };
    Pending pending;
    Vec3 storedVelocity_{0};     // while not simulated
    Vec3 storedAngular_{0};      // rad/s
    Vec3 com_{0};
    bool comExplicit_ = false;
    PhysicsWorld* world_ = nullptr;
    BodyRec* rec_ = nullptr;

private:
    void join();
    void leave();
};

// The nearest enabled body on t's object or an ancestor, active in the
// hierarchy (the first of an object's bodies that is). Asked every frame for
// wheels: it lists nothing on the way.
Rigidbody* nearestRigidbody(const Transform* t);

}  // namespace eng
