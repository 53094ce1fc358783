/*
 * Declares the damage component, its tuning fields and the records that let damage be limited and
 * undone. The public lists name the parts to deform, and the private vectors hold one undamaged
 * entry for each of them, filled by start. Hits and the spring back both work against those
 * records, so changing a list later breaks the pairing.
 */
#pragma once
// Body damage: a hard enough hit dents the body's meshes and mesh colliders
// around each contact point and pushes and twists the small parts near it,
// never farther than maxDeform from the undamaged shape; optionally the body
// springs back and, once settled, snaps back exactly.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"

namespace eng {
class Mesh;
class MeshFilter;
class MeshCollider;
struct ContactPoint;
}  // namespace eng

// Undamaged vertices of one mesh or collider, empty if it had no mesh at start.
struct VertexData {
    std::vector<eng::Vec3> permaVerts;
};

class CarDamage : public eng::Behaviour {
    HAULER_COMPONENT(CarDamage)
public:
    float minForce = 1.0f;
    float multiplier = 0.1f;
    // Reach of a contact; the push drops linearly to zero at this distance.
    float deformRadius = 1.0f;
    float deformNoise = 0.1f;
    // Reach of the twist. With the defaults a node at 0.7 is pushed but not twisted.
    float deformNodeRadius = 0.5f;
    float maxDeform = 0.5f;
    float maxNodeRotationStep = 10.0f;
    // Largest turn per axis, in degrees, either side of the undamaged angle.
    float maxNodeRotation = 14.0f;
    float bounceBackSpeed = 2.0f;
    // Remaining offset below which a part counts as settled; node angles use twice this number.
    float bounceBackSleepCap = 0.002f;
    bool autoBounce = false;
    std::vector<eng::Ref<eng::MeshFilter>> DeformMeshes;
    std::vector<eng::Ref<eng::Transform>> DeformNodes;
    std::vector<eng::Ref<eng::MeshCollider>> DeformColliders;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onCollisionEnter(const eng::Collision& c) override;

    static eng::Vec3 AnglesToVector(eng::Vec3 Angles);
    void DeformMesh(eng::Mesh& mesh, const std::vector<eng::Vec3>& originalMesh, eng::Transform* localTransform,
                    const std::vector<eng::ContactPoint>& contactPoints, eng::Vec3 contactForce);
    bool DeformNode(eng::Transform* T, eng::Vec3 originalLocalPos, eng::Vec3 originalLocalRot, eng::Vec3 contactPoint,
                    eng::Vec3 contactVector);
    bool BounceMesh(eng::Mesh& mesh, const std::vector<eng::Vec3>& originalMesh, float bounceDelta);
    bool BounceNode(eng::Transform* T, eng::Vec3 originalLocalPos, eng::Vec3 originalLocalAngles, float bounceDelta);
    void RestoreNode(eng::Transform* T, eng::Vec3 originalLocalPos, eng::Vec3 originalLocalAngles);
    void RestoreColliders();
    void DoBounce();

    // True before the first hit as well as after a finished spring back.
    bool settled() const { return m_sleep; }
    const std::vector<VertexData>& meshData() const { return m_meshData; }
    const std::vector<VertexData>& colliderData() const { return m_colliderData; }

private:
    bool isWheelContact(const eng::ContactPoint& p) const;
    std::vector<VertexData> m_meshData;
    std::vector<VertexData> m_colliderData;
    std::vector<eng::Vec3> m_permaNodes;
    std::vector<eng::Vec3> m_permaNodeAngles;
    // Marks nodes already changed during the current collision.
    std::vector<bool> m_nodeModified;
    std::vector<eng::Vec3> scratch_;
    bool m_sleep = true;
    bool m_doBounce = false;
};
