#pragma once
// The Bullet-backed physics of the engine: a fixed step of 0.02 s of game
// time, bodies and colliders mirrored from the scene, contact and trigger
// events, ray casts and wheel colliders.
#include <memory>

#include "engine/core/Physics.h"

namespace eng {

class Engine;
class TypeRegistry;
class PhysicsCollider;
class WheelCollider;
class Joint;
struct PhysicsImpl;

// Ray query options used by the engine's own sensors (wheels).
struct RayQuery {
    float maxDistance = 1e30f;
    int layerMask = kDefaultRaycastMask;
    bool hitTriggers = true;
    const Rigidbody* ignoreBody = nullptr;  // colliders of this body are skipped
    // False: against the world as of its latest sync (the frame's physics),
    // without bringing it in line first. For many sensors cast every frame,
    // to whom a frame-old pose of what moved since is good enough.
    bool sync = true;
};

class PhysicsWorld final : public IPhysics {
public:
    static constexpr double kFixedStep = 0.02;
    static constexpr int kMaxStepsPerFrame = 17;

    explicit PhysicsWorld(Engine& e);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The engine's physics when it is this implementation, else null.
    static PhysicsWorld* of(Engine& e);

    void simulate(double frameGameTime) override;
    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e30f,
                 int layerMask = kDefaultRaycastMask) override;
    void prepareQueries() override;
    bool raycast(const Ray& ray, RaycastHit& hit, const RayQuery& q);
    Vec3 gravity() const override;
    void setGravity(Vec3 g);
    void clear() override;

    // Game time that the steps have not consumed yet, in [0, kFixedStep).
    double pendingTime() const;
    unsigned long long stepCount() const;

    // ---- called by the components ----
    void addBody(Rigidbody* rb);
    void removeBody(Rigidbody* rb);
    void addCollider(PhysicsCollider* c);
    void removeCollider(PhysicsCollider* c);
    void colliderChanged(PhysicsCollider* c);
    void addWheel(WheelCollider* w);
    void removeWheel(WheelCollider* w);
    void addJoint(Joint* j);
    void removeJoint(Joint* j);
    // Brings Bullet in line with the scene (new, changed and moved things).
    void sync();

    PhysicsImpl& impl() { return *impl_; }

private:
    std::unique_ptr<PhysicsImpl> impl_;
};

// The physics of an engine. Call after the engine exists; the engine owns it.
std::unique_ptr<IPhysics> createPhysics(Engine& e);
// Rigidbody, colliders, wheel colliders and joints for scene data.
void registerPhysicsTypes(TypeRegistry& reg);

}  // namespace eng
