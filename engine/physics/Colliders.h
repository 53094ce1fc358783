#pragma once
// Collider components. A collider joins the body of its own object or of its
// nearest ancestor that has one; without a body it is static.
#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/Physics.h"

namespace eng {

class PhysicsWorld;
struct ColliderRec;

// What the physics builds a shape from; compared before every step so that
// scripts may change fields at any time.
struct ShapeDesc {
    enum class Kind { None, Box, Sphere, Capsule, ConvexMesh, TriangleMesh };
    Kind kind = Kind::None;
    Vec3 center{0};
    Vec3 size{0};
    float radius = 0, height = 0;
    int direction = 1;
    // Held, so a replaced mesh cannot be mistaken for a new one at its address.
    std::shared_ptr<const Mesh> mesh;
    unsigned long long meshVersion = 0;
    bool operator==(const ShapeDesc&) const = default;
};

class PhysicsCollider : public Collider {
public:
    ~PhysicsCollider() override;
    Rigidbody* attachedRigidbody() const override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    virtual ShapeDesc describe() const = 0;
    // World-space bounds of the built shape (zero extents when not built).
    Bounds bounds() const;
    // Closest point of the collider to p (p itself when inside).
    Vec3 closestPoint(Vec3 p) const;

    PhysicsWorld* world_ = nullptr;
    ColliderRec* rec_ = nullptr;

protected:
    void reflectBase(Reflector& r);

private:
    void join();
    void leave();
};

class BoxCollider final : public PhysicsCollider {
    HAULER_COMPONENT(BoxCollider)
public:
    Vec3 center{0};
    Vec3 size{1, 1, 1};
    void reflect(Reflector& r) override;
    ShapeDesc describe() const override;
};

class SphereCollider final : public PhysicsCollider {
    HAULER_COMPONENT(SphereCollider)
public:
    Vec3 center{0};
    float radius = 0.5f;
    void reflect(Reflector& r) override;
    ShapeDesc describe() const override;
};

// Axis along `direction` (0 x, 1 y, 2 z); `height` includes both caps.
class CapsuleCollider final : public PhysicsCollider {
    HAULER_COMPONENT(CapsuleCollider)
public:
    Vec3 center{0};
    float radius = 0.5f;
    float height = 2;
    int direction = 1;
    void reflect(Reflector& r) override;
    ShapeDesc describe() const override;
};

// A triangle mesh, or its convex hull when `convex` is set or when it belongs
// to a dynamic body. Without a mesh it takes its object's mesh filter's.
// A mesh changed in place (Mesh::markChanged) or replaced with setMesh
// rebuilds the shape before the next step.
class MeshCollider final : public PhysicsCollider {
    HAULER_COMPONENT(MeshCollider)
public:
    std::shared_ptr<Mesh> mesh;
    bool convex = false;
    void reflect(Reflector& r) override;
    ShapeDesc describe() const override;

    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh; }
    void setMesh(std::shared_ptr<Mesh> m);

private:
    std::shared_ptr<const Mesh> effectiveMesh() const;
};

}  // namespace eng
