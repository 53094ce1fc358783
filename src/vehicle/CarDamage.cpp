/*
 * Dents and optionally restores three sets of parts: render meshes, mesh colliders and child
 * transforms. The start hook records the undamaged shape of each, index for index with its list; a
 * hit moves parts away from that record and update eases meshes and nodes back towards it. m_sleep
 * links the two: a hit or DoBounce clears it, and update sets it again once all has settled. The
 * node loops index the records without a size check, so DeformNodes must not grow after start.
 */
#include "vehicle/CarDamage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assets.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

using namespace eng;

void CarDamage::reflect(Reflector& r) {
    r.field("minForce", minForce);
    r.field("multiplier", multiplier);
    r.field("deformRadius", deformRadius);
    r.field("deformNoise", deformNoise);
    r.field("deformNodeRadius", deformNodeRadius);
    r.field("maxDeform", maxDeform);
    r.field("maxNodeRotationStep", maxNodeRotationStep);
    r.field("maxNodeRotation", maxNodeRotation);
    r.field("bounceBackSpeed", bounceBackSpeed);
    r.field("bounceBackSleepCap", bounceBackSleepCap);
    r.field("autoBounce", autoBounce);
    r.field("DeformMeshes", DeformMeshes);
    r.field("DeformNodes", DeformNodes);
    r.field("DeformColliders", DeformColliders);
}

// Euler angles reported as 0 to 360 become signed, 350 turning into -10 while 180 stays.
// Differences and clamps around zero would otherwise jump by a full turn.
Vec3 CarDamage::AnglesToVector(Vec3 a) {
    for (int i = 0; i < 3; ++i)
        if (a[i] > 180) a[i] -= 360;
    return a;
}

void CarDamage::start() {
    m_meshData.clear();
    for (auto& ref : DeformMeshes) {
        MeshFilter* f = ref.get();
        VertexData d;
        if (f && f->mesh) {
            // The mesh may be shared (a primitive): this body dents its own copy.
            if (f->mesh.use_count() > 1) f->setMesh(std::make_shared<Mesh>(*f->mesh));
            d.permaVerts = f->mesh->vertices;
        }
        // Pushed even for a null reference, so indices keep matching DeformMeshes. An empty record
        // fails the size test in DeformMesh and BounceMesh for a mesh that has vertices.
        m_meshData.push_back(std::move(d));
    }
    m_colliderData.clear();
    for (auto& ref : DeformColliders) {
        MeshCollider* c = ref.get();
        VertexData d;
        // No private copy is needed here, because a hit builds a new collider mesh instead of
        // writing into the shared one.
        if (c && c->sharedMesh()) d.permaVerts = c->sharedMesh()->vertices;
        m_colliderData.push_back(std::move(d));
    }
    m_permaNodes.clear();
    m_permaNodeAngles.clear();
    for (auto& ref : DeformNodes) {
        Transform* t = ref.get();
        // Zero only holds the place of a missing node; the node functions return early on null.
        m_permaNodes.push_back(t ? t->localPosition() : Vec3(0));
        m_permaNodeAngles.push_back(t ? AnglesToVector(t->localEulerAngles()) : Vec3(0));
    }
    m_nodeModified.assign(DeformNodes.size(), false);
}

// Contacts made by a wheel collider are left out of the damage, so landing on the wheels does not
// dent the body.
bool CarDamage::isWheelContact(const ContactPoint& p) const {
    return p.thisCollider && dynamic_cast<const WheelCollider*>(p.thisCollider) != nullptr;
}

void CarDamage::onCollisionEnter(const Collision& c) {
    // minForce is compared with the relative speed of the hit, not with a force.
    if (glm::length(c.relativeVelocity) < minForce) return;
    m_sleep = false;
    // Turned into the body's own axes. With the default multiplier a relative speed of 10 gives a
    // push of 10 * 0.1 * 0.1 = 0.1 before falloff.
    const Vec3 contactForce = transform()->inverseTransformDirection(c.relativeVelocity) * multiplier * 0.1f;

    for (size_t i = 0; i < DeformMeshes.size() && i < m_meshData.size(); ++i)
        if (MeshFilter* f = DeformMeshes[i].get())
            if (f->mesh) {
                DeformMesh(*f->mesh, m_meshData[i].permaVerts, f->transform(), c.contacts, contactForce);
                f->mesh->markChanged();
            }

    if (!DeformColliders.empty()) {
        Rigidbody* rb = getComponent<Rigidbody>();
        const Vec3 com = rb ? rb->centerOfMass() : Vec3(0);
        for (size_t i = 0; i < DeformColliders.size() && i < m_colliderData.size(); ++i) {
            MeshCollider* mc = DeformColliders[i].get();
            if (!mc || !mc->sharedMesh()) continue;
            // The dent goes into a fresh mesh handed over by setMesh, so another user of the old
            // collider mesh keeps its shape.
            auto m = std::make_shared<Mesh>();
            m->vertices = mc->sharedMesh()->vertices;
            m->triangles = mc->sharedMesh()->triangles;
            DeformMesh(*m, m_colliderData[i].permaVerts, mc->transform(), c.contacts, contactForce);
            mc->setMesh(m);
        }
        // A new collider would move the centre of mass.
        if (rb) rb->setCenterOfMass(com);
    }

    // The flags last for one collision: a node changed by one contact is skipped for the rest, so
    // neighbouring contacts do not add up on it.
    std::fill(m_nodeModified.begin(), m_nodeModified.end(), false);
    for (const ContactPoint& p : c.contacts) {
        if (isWheelContact(p)) continue;
        const Vec3 local = transform()->inverseTransformPoint(p.point);
        for (size_t i = 0; i < DeformNodes.size(); ++i) {
            if (m_nodeModified[i]) continue;
            m_nodeModified[i] = DeformNode(DeformNodes[i].get(), m_permaNodes[i], m_permaNodeAngles[i], local, contactForce);
        }
    }
}

void CarDamage::DeformMesh(Mesh& mesh, const std::vector<Vec3>& originalMesh, Transform* localTransform,
                           const std::vector<ContactPoint>& contactPoints, Vec3 contactForce) {
    if (!localTransform || originalMesh.size() != mesh.vertices.size()) return;
    // scratch_ is a member so its storage is reused between calls; after the swap below it holds
    // the old vertices. Contacts accumulate, each one starting from the vertices the previous one
    // moved.
    scratch_ = mesh.vertices;
    Random& rnd = engine().random();
    for (const ContactPoint& cp : contactPoints) {
        if (isWheelContact(cp)) continue;
        const Vec3 p = localTransform->inverseTransformPoint(cp.point);
        for (size_t i = 0; i < scratch_.size(); ++i) {
            Vec3& v = scratch_[i];
            const float dist = glm::length(p - v);
            // Using >= also keeps a zero radius away from the division below.
            if (dist >= deformRadius) continue;
            // The push falls off linearly: with radius 1 a vertex 0.25 away takes 0.75 of it. The
            // noise is not scaled by distance.
            v += contactForce * ((deformRadius - dist) / deformRadius) + rnd.onUnitSphere() * deformNoise;
            const Vec3 off = v - originalMesh[i];
            const float len = glm::length(off);
            // Measured from the undamaged vertex, so repeated hits cannot add up past the limit:
            // an offset of 0.8 with maxDeform 0.5 is shortened to 0.5 in the same direction.
            if (len > maxDeform) v = originalMesh[i] + off / len * maxDeform;
        }
    }
    mesh.vertices.swap(scratch_);
    mesh.recalculateNormals();
    mesh.recalculateBounds();
}

bool CarDamage::DeformNode(Transform* T, Vec3 originalLocalPos, Vec3 originalLocalRot, Vec3 contactPoint,
                           Vec3 contactVector) {
    if (!T) return false;
    Random& rnd = engine().random();
    // contactPoint is already in the car's space, so the node is brought there too; its local
    // position would be relative to its parent.
    const Vec3 tp = transform()->inverseTransformPoint(T->position());
    const float dist = glm::length(contactPoint - tp);
    float strength = 0;
    bool changed = false;
    if (dist < deformRadius) {
        strength = (deformRadius - dist) / deformRadius;
        Vec3 pos = T->localPosition() + contactVector * strength + rnd.onUnitSphere() * deformNoise;
        const Vec3 off = pos - originalLocalPos;
        const float len = glm::length(off);
        if (len > maxDeform) pos = originalLocalPos + off / len * maxDeform;
        T->setLocalPosition(pos);
        changed = true;
    }
    if (dist < deformNodeRadius) {
        // strength stays 0 outside deformRadius, so a new twist needs the node inside both radii.
        // At distance 0.4 with the defaults it is 0.6, for at most 6 degrees about an axis.
        Vec3 a = AnglesToVector(T->localEulerAngles()) + rnd.onUnitSphere() * strength * maxNodeRotationStep;
        for (int i = 0; i < 3; ++i)
            a[i] = std::clamp(a[i], originalLocalRot[i] - maxNodeRotation, originalLocalRot[i] + maxNodeRotation);
        T->setLocalEulerAngles(a);
        changed = true;
    }
    return changed;
}

void CarDamage::update() {
    // autoBounce springs back after each hit, m_doBounce only on request; a speed of zero or less
    // turns both off.
    if (m_sleep || !(autoBounce || m_doBounce) || !(bounceBackSpeed > 0)) return;
    const float bounceDelta = engine().deltaTime() * bounceBackSpeed;
    // Assumed settled until a part that is still off its rest shape clears it.
    m_sleep = true;
    for (size_t i = 0; i < DeformMeshes.size() && i < m_meshData.size(); ++i)
        if (MeshFilter* f = DeformMeshes[i].get())
            if (f->mesh) {
                // Called before the flags are combined, so this mesh moves even if an earlier one
                // has already cleared m_sleep.
                const bool s = BounceMesh(*f->mesh, m_meshData[i].permaVerts, bounceDelta);
                f->mesh->markChanged();
                m_sleep = m_sleep && s;
            }
    for (size_t i = 0; i < DeformNodes.size(); ++i)
        m_sleep = m_sleep && BounceNode(DeformNodes[i].get(), m_permaNodes[i], m_permaNodeAngles[i], bounceDelta);
    if (m_sleep) {
        m_doBounce = false;
        // Easing only approaches the rest pose, so the nodes are set to it exactly here. Colliders
        // are not touched while the body springs back and return in one step.
        for (size_t i = 0; i < DeformNodes.size(); ++i) RestoreNode(DeformNodes[i].get(), m_permaNodes[i], m_permaNodeAngles[i]);
        RestoreColliders();
    }
}

bool CarDamage::BounceMesh(Mesh& mesh, const std::vector<Vec3>& originalMesh, float bounceDelta) {
    // A mesh that cannot be paired with its record counts as settled, or it would keep update
    // running for good.
    if (originalMesh.size() != mesh.vertices.size()) return true;
    bool settledNow = true;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        // The gap is judged before this frame's step. At speed 2 and 0.02 s each step closes 4
        // percent of it, so it shrinks by ever smaller amounts.
        const Vec3 offset = originalMesh[i] - mesh.vertices[i];
        if (glm::length(offset) >= bounceBackSleepCap) settledNow = false;
        mesh.vertices[i] += offset * bounceDelta;
    }
    mesh.recalculateNormals();
    mesh.recalculateBounds();
    return settledNow;
}

bool CarDamage::BounceNode(Transform* T, Vec3 originalLocalPos, Vec3 originalLocalAngles, float bounceDelta) {
    if (!T) return true;
    const Vec3 offset = originalLocalPos - T->localPosition();
    T->setLocalPosition(T->localPosition() + offset * bounceDelta);
    const Vec3 a = AnglesToVector(T->localEulerAngles());
    const Vec3 angleOffset = originalLocalAngles - a;
    T->setLocalEulerAngles(a + angleOffset * bounceDelta);
    // Angles are in degrees and get twice the cap used for positions.
    return glm::length(offset) < bounceBackSleepCap && glm::length(angleOffset) < 2 * bounceBackSleepCap;
}

void CarDamage::RestoreNode(Transform* T, Vec3 originalLocalPos, Vec3 originalLocalAngles) {
    if (!T) return;
    T->setLocalPosition(originalLocalPos);
    T->setLocalEulerAngles(originalLocalAngles);
}

void CarDamage::RestoreColliders() {
    if (DeformColliders.empty()) return;
    Rigidbody* rb = getComponent<Rigidbody>();
    // Saved before the meshes are replaced and set again afterwards, as in onCollisionEnter.
    const Vec3 com = rb ? rb->centerOfMass() : Vec3(0);
    for (size_t i = 0; i < DeformColliders.size() && i < m_colliderData.size(); ++i) {
        MeshCollider* mc = DeformColliders[i].get();
        if (!mc || !mc->sharedMesh()) continue;
        auto m = std::make_shared<Mesh>();
        m->vertices = m_colliderData[i].permaVerts;
        m->triangles = mc->sharedMesh()->triangles;
        m->recalculateNormals();
        m->recalculateBounds();
        mc->setMesh(m);
    }
    if (rb) rb->setCenterOfMass(com);
}

// Requests one spring back even when autoBounce is off; update drops the request once the body has
// settled.
void CarDamage::DoBounce() {
    m_sleep = false;
    m_doBounce = true;
}
