/*
 * Ties collider components to the physics world and turns their fields into shape descriptions.
 * Enabling a collider adds it to the engine's world; disabling or destroying it takes it out.
 * Queries prefer the world's record, rec_, and fall back to the transform or the object hierarchy
 * when it cannot answer. The concrete types supply their reflected fields and a description of
 * their shape.
 */
#include "engine/physics/Colliders.h"

#include "engine/core/Components.h"
#include "engine/core/Reflect.h"
#include "engine/physics/WorldInternal.h"

namespace eng {

// Nearest enabled body on the object or an ancestor, active in the hierarchy.
static Rigidbody* nearestBody(const Component& c) { return nearestRigidbody(c.transform()); }

PhysicsCollider::~PhysicsCollider() { leave(); }

void PhysicsCollider::join() {
    if (world_ || !hasEngine()) return;
    if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->addCollider(this);
}
// Reached from disable, destroy and the destructor; the test on world_ makes it a no-op for a
// collider that is in no world.
void PhysicsCollider::leave() {
    if (world_) world_->removeCollider(this);
}
void PhysicsCollider::onEnable() { join(); }
void PhysicsCollider::onDisable() { leave(); }
void PhysicsCollider::onDestroy() { leave(); }

Rigidbody* PhysicsCollider::attachedRigidbody() const {
    // Once resolved, a record without a body means there is none, so null is returned without
    // searching the ancestors.
    if (rec_ && !rec_->needsResolve) return rec_->body ? rec_->body->rb : nullptr;
    return nearestBody(*this);
}

void PhysicsCollider::reflectBase(Reflector& r) { r.field("isTrigger", isTrigger); }

Bounds PhysicsCollider::bounds() const {
    Bounds b;
    // With no built shape, the result keeps its default extents and takes just the object's
    // position.
    if (!rec_ || !rec_->hasShape) {
        if (transform()) b.center = transform()->position();
        return b;
    }
    btTransform T;
    // Bullet places a body at its centre of mass, so shift back by com before applying the
    // collider's local pose. Unrotated at (0,5,0) with com (0,1,0), the origin is (0,4,0).
    if (rec_->body && rec_->body->body)
        T = rec_->body->body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-rec_->body->com)) *
            rec_->local;
    else if (rec_->object)
        T = rec_->object->getWorldTransform();
    else
        return b;
    btVector3 lo, hi;
    rec_->built.shape->getAabb(T, lo, hi);
    b.center = toGlm((lo + hi) * 0.5f);
    b.extents = toGlm((hi - lo) * 0.5f);
    return b;
}

// Clamps to the world-aligned box, not the shape itself: between -1 and 1 on each axis, (3,0.5,0)
// gives (1,0.5,0), and a point inside comes back unchanged.
Vec3 PhysicsCollider::closestPoint(Vec3 p) const {
    Bounds b = bounds();
    return glm::clamp(p, b.min(), b.max());
}

void BoxCollider::reflect(Reflector& r) {
    reflectBase(r);
    r.field("center", center);
    r.nonNegativeField("size", size);
}
ShapeDesc BoxCollider::describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.center = center;
    d.size = size;
    return d;
}

void SphereCollider::reflect(Reflector& r) {
    reflectBase(r);
    r.field("center", center);
    r.nonNegativeField("radius", radius);
}
ShapeDesc SphereCollider::describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.center = center;
    d.radius = radius;
    return d;
}

void CapsuleCollider::reflect(Reflector& r) {
    reflectBase(r);
    r.field("center", center);
    r.nonNegativeField("radius", radius);
    r.nonNegativeField("height", height);
    r.field("direction", direction);
}
ShapeDesc CapsuleCollider::describe() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return d;
}

void MeshCollider::reflect(Reflector& r) {
    reflectBase(r);
    r.field("mesh", mesh);
    r.field("convex", convex);
}
std::shared_ptr<const Mesh> MeshCollider::effectiveMesh() const {
    if (mesh) return mesh;
    if (auto* mf = getComponent<MeshFilter>()) return mf->mesh;
    return nullptr;
}
ShapeDesc MeshCollider::describe() const {
    ShapeDesc d;
    std::shared_ptr<const Mesh> m = effectiveMesh();
    // Without a mesh the description keeps its default kind.
    if (!m) return d;
    d.kind = convex ? ShapeDesc::Kind::ConvexMesh : ShapeDesc::Kind::TriangleMesh;
    d.mesh = m;
    d.meshVersion = m->version;
    return d;
}
// Passing null makes effectiveMesh fall back to the MeshFilter's mesh.
void MeshCollider::setMesh(std::shared_ptr<Mesh> m) {
    mesh = std::move(m);
    if (world_) world_->colliderChanged(this);
}

}  // namespace eng
