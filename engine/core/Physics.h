#pragma once
// What game code and the rest of the engine see of physics. The Bullet-backed
// implementation lives in engine/physics.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

class Rigidbody;

// Base of every collider component; concrete shapes live in engine/physics.
class Collider : public Component {
public:
    bool isTrigger = false;
    // The body this collider belongs to: its own object's or its nearest
    // ancestor's; null for a static collider.
    virtual Rigidbody* attachedRigidbody() const = 0;
    // Object of the attached body, else this collider's own object
    // (defined with the physics implementation).
    GameObject* bodyObject() const;
};

struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0};
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0;
};

struct Collision {
    Collider* collider = nullptr;        // the other collider
    Collider* thisCollider = nullptr;
    GameObject* gameObject = nullptr;    // the other body's object, else the other collider's object
    GameObject* colliderObject = nullptr;  // the other collider's own object
    Rigidbody* rigidbody = nullptr;      // the other body, may be null
    Vec3 relativeVelocity{0};            // other body's velocity minus this one's
    std::vector<ContactPoint> contacts;
};

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    Vec3 at(float d) const { return origin + direction * d; }
};

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;   // the collider's own object
    Rigidbody* rigidbody = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Transform* transform() const;
};

// Layer 2 ignores ray casts by default.
constexpr int kIgnoreRaycastLayer = 2;
constexpr int kDefaultRaycastMask = ~(1 << kIgnoreRaycastLayer);

class IPhysics {
public:
    virtual ~IPhysics() = default;
    // Runs the fixed steps that this frame's game time holds and delivers
    // contact and trigger events.
    virtual void simulate(double frameGameTime) = 0;
    virtual bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e30f,
                         int layerMask = kDefaultRaycastMask) = 0;
    virtual Vec3 gravity() const = 0;
    // Brings the world in line for queries as a ray cast does first, without
    // casting one: a cast left out leaves the world as it would have been.
    virtual void prepareQueries() {}
    // Everything of a scene is about to go away.
    virtual void clear() {}
};

}  // namespace eng
