// Body damage on a small panel (its own mesh, a mesh collider and two
// attached parts) hit by collisions made by hand, and a real truck driven
// into a wall.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/WheelCollider.h"
#include "support/HeadlessFixture.h"
#include "vehicle/CarDamage.h"
#include "vehicle/TruckRig.h"

using namespace eng;
using testing_support::Headless;

namespace {

// Scene for hits made by hand. The extra fields are pasted into the CarDamage entry after its last
// value, so they must start with a comma. The pointers refer to objects owned by h and are valid
// as long as its scene is.
struct Panel {
    Headless h;
    CarDamage* dmg = nullptr;
    MeshFilter* mesh = nullptr;
    MeshCollider* collider = nullptr;
    Transform* mirror = nullptr;
    Transform* far = nullptr;
    std::vector<Vec3> undamaged;
    explicit Panel(const std::string& fields = "") {
        // A 10 m square plane in the x-z plane at the origin; the mirror sits at the contact, the far part 3 m off.
        h.load(R"({"objects": [{"name": "Body", "components": [
            {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
            {"type": "CarDamage", "DeformMeshes": ["panel"], "DeformNodes": ["mirror", "far"], "DeformColliders": ["hull"])" +
               fields + R"(}],
          "children": [
            {"name": "Panel", "id": "panel", "components": [{"type": "MeshFilter", "mesh": "Plane"}, {"type": "MeshRenderer"}]},
            {"name": "Hull", "id": "hull", "position": [0, -1, 0], "components": [{"type": "MeshCollider", "mesh": "Plane", "convex": true}]},
            {"name": "Mirror", "id": "mirror", "position": [0.2, 0, 0]},
            {"name": "Far", "id": "far", "position": [3, 0, 0]}]}]})");
        GameObject* b = h->find("Body");
        dmg = b->getComponent<CarDamage>();
        mesh = b->transform()->find("Panel")->gameObject()->getComponent<MeshFilter>();
        collider = b->transform()->find("Hull")->gameObject()->getComponent<MeshCollider>();
        mirror = b->transform()->find("Mirror");
        far = b->transform()->find("Far");
        h.step();
        // Copied after one frame, once the components are set up; moved() compares the live mesh
        // with it index by index.
        undamaged = mesh->mesh->vertices;
    }
    // Contact with the given points, all sharing one relative velocity. own is the body's collider
    // that was touched; left null, the contact names none.
    Collision hit(Vec3 velocity, std::vector<Vec3> points, Collider* own = nullptr) {
        Collision c;
        c.relativeVelocity = velocity;
        for (Vec3 p : points) {
            ContactPoint cp;
            cp.point = p;
            cp.thisCollider = own;
            c.contacts.push_back(cp);
        }
        return c;
    }
    float moved(size_t i) const { return glm::length(mesh->mesh->vertices[i] - undamaged[i]); }
    // Largest shift of a vertex, so 0 means that the whole panel is untouched.
    float mostMoved() const {
        float m = 0;
        for (size_t i = 0; i < undamaged.size(); ++i) m = std::max(m, moved(i));
        return m;
    }
};

}  // namespace

// The dent fades linearly to nothing at 1 m. With a dent vector of 0.4, a vertex 0.5 m from the
// contact drops 0.2, and one at exactly 1 m stays. Noise is off so that the result can be compared
// vertex by vertex.
TEST(CarDamage, DentsWithinTheRadiusOfTheContactAndNoFarther) {
    Panel p(R"(, "deformNoise": 0, "multiplier": 1)");
    // Relative speed 4 along y: a dent vector of 0.4 (with the fixed factor 0.1).
    p.dmg->onCollisionEnter(p.hit({0, -4, 0}, {{0, 0, 0}}));
    int dented = 0;
    for (size_t i = 0; i < p.undamaged.size(); ++i) {
        const Vec3 o = p.undamaged[i];
        const float dist = glm::length(o);
        const Vec3 want = dist < 1.f ? o + Vec3(0, -0.4f, 0) * (1.f - dist) : o;
        EXPECT_NEAR(glm::length(p.mesh->mesh->vertices[i] - want), 0, 1e-5f) << "vertex at " << o.x << ", " << o.z;
        dented += dist < 1.f;
    }
    // Without this the loop would also pass on a mesh with no vertex inside the radius.
    EXPECT_GT(dented, 0);
    // The mesh collider dents the same way; the plane under it is 1 m down, out of reach.
    EXPECT_EQ(p.collider->sharedMesh()->vertices, p.dmg->colliderData()[0].permaVerts);
    // The near part moves with strength 0.8 and twists; the far one stays.
    EXPECT_NEAR(p.mirror->localPosition().y, -0.32f, 1e-5f);
    EXPECT_EQ(p.far->localPosition(), Vec3(3, 0, 0));
}

// The threshold is inclusive: a speed of 0.99 does nothing and 1 leaves a dent. A contact on a
// wheel collider is ignored even at 8.
TEST(CarDamage, NoDamageBelowTheMinimumForceOrOnItsOwnWheels) {
    Panel p;
    p.dmg->onCollisionEnter(p.hit({0, -0.99f, 0}, {{0, 0, 0}}));
    EXPECT_EQ(p.mostMoved(), 0);
    EXPECT_TRUE(p.dmg->settled());
    GameObject* w = p.h->createObject("Wheel", p.h->find("Body")->transform());
    auto* wheel = w->addComponent<WheelCollider>();
    p.dmg->onCollisionEnter(p.hit({0, -8, 0}, {{0, 0, 0}}, wheel));
    EXPECT_EQ(p.mostMoved(), 0);
    EXPECT_EQ(p.mirror->localPosition(), Vec3(0.2f, 0, 0));
    // Comes last, on the same panel, to show that the earlier hits were ignored for their own
    // reasons and not because damage was switched off.
    p.dmg->onCollisionEnter(p.hit({0, -1, 0}, {{0, 0, 0}}));
    EXPECT_GT(p.mostMoved(), 0);
}

// Twelve hits at about 9.5 with a multiplier of 5 push well past the limits, 0.5 m of movement and
// 14 degrees of twist about each axis.
TEST(CarDamage, RepeatedHitsStayWithinTheMaximumDentAndTwist) {
    Panel p(R"(, "multiplier": 5)");
    for (int i = 0; i < 12; ++i) p.dmg->onCollisionEnter(p.hit({0, -9, 3}, {{0, 0, 0}, {0.3f, 0, 0.1f}}));
    EXPECT_LE(p.mostMoved(), 0.5f + 1e-4f);
    // The lower bound shows that the dents really build up to near the limit, so the check above
    // is not met by a panel that hardly moved.
    EXPECT_GT(p.mostMoved(), 0.4f);
    EXPECT_LE(glm::length(p.mirror->localPosition() - Vec3(0.2f, 0, 0)), 0.5f + 1e-4f);
    // Euler angles can read back as 0 to 360, where a twist of -10 shows as 350. The conversion
    // makes them signed before the comparison; 180 itself stays positive.
    const Vec3 a = CarDamage::AnglesToVector(p.mirror->localEulerAngles());
    for (int k = 0; k < 3; ++k) EXPECT_LE(std::fabs(a[k]), 14.f + 1e-3f) << k;
    EXPECT_EQ(CarDamage::AnglesToVector({190, 180, 359}), Vec3(-170, 180, -1));
    // A collider that keeps its mesh between hits.
    EXPECT_EQ(p.collider->sharedMesh()->vertices.size(), p.dmg->colliderData()[0].permaVerts.size());
}

TEST(CarDamage, SpringsBackAndSnapsToTheExactShape) {
    Panel p(R"(, "autoBounce": true, "deformNoise": 0, "multiplier": 1)");
    p.dmg->onCollisionEnter(p.hit({0, -4, 0}, {{0, 0, 0}}));
    // The vertex that moved most gives the clearest reading of the spring.
    size_t probe = 0;
    for (size_t i = 0; i < p.undamaged.size(); ++i)
        if (p.moved(i) > p.moved(probe)) probe = i;
    const float d0 = p.moved(probe);
    ASSERT_GT(d0, 0.1f);
    p.h.step();  // one frame of 1/60 s at speed 2
    // The dent shrinks by speed times frame time of what is left: a dent of 0.4 is about 0.387
    // after one frame.
    EXPECT_NEAR(p.moved(probe), d0 * (1 - 2.f / 60), 1e-4f);
    // Ten seconds at most, so a dent that never settles fails the next line instead of hanging the
    // test.
    for (int i = 0; i < 600 && !p.dmg->settled(); ++i) p.h.step();
    ASSERT_TRUE(p.dmg->settled());
    // The attached part must be back exactly, while the vertices may be up to 2 mm off.
    EXPECT_EQ(p.mirror->localPosition(), Vec3(0.2f, 0, 0));
    EXPECT_LT(p.mostMoved(), 0.002f);
    EXPECT_EQ(p.collider->sharedMesh()->vertices, p.dmg->colliderData()[0].permaVerts);
    // Without autoBounce the dent stays until asked.
    Panel q(R"(, "deformNoise": 0)");
    q.dmg->onCollisionEnter(q.hit({0, -6, 0}, {{0, 0, 0}}));
    const float kept = q.mostMoved();
    q.h.step(120);
    // Compared exactly: two seconds of frames must not move a single vertex back.
    EXPECT_EQ(q.mostMoved(), kept);
    q.dmg->DoBounce();
    for (int i = 0; i < 600 && !q.dmg->settled(); ++i) q.h.step();
    EXPECT_LT(q.mostMoved(), 0.002f);
}

// The wall's near face is at z = 29.5 and it stands on the flat road, from y = 0 to 3, across the
// truck's path.
TEST(CarDamage, ATruckDrivenIntoAWallDentsItsCab) {
    vehicle_test::RigOptions o;
    o.truck = 2;
    o.extra = R"(, {"name": "Wall", "position": [0, 1.5, 30], "scale": [20, 3, 1], "components": [{"type": "BoxCollider"}]})";
    vehicle_test::TruckRig t(o);
    MeshFilter* cab = t.part("Rig/Bodywork/Cab")->gameObject()->getComponent<MeshFilter>();
    ASSERT_TRUE(cab && cab->mesh);
    // Truck 2 starts 0.63 m above its ride height, so it gets a second to settle before the
    // reference shape is taken.
    t.seconds(1);
    const std::vector<Vec3> undamaged = cab->mesh->vertices;
    t.ds->engineStart = 1;
    t.ds->accelerator = 1;
    t.seconds(8);
    float most = 0;
    // Vertices are in the mesh's own space, so the drive itself does not count as movement, just
    // the dent.
    for (size_t i = 0; i < undamaged.size(); ++i) most = std::max(most, glm::length(cab->mesh->vertices[i] - undamaged[i]));
    EXPECT_GT(most, 0.02f) << "no dent";
    EXPECT_LE(most, 0.5f + 1e-4f);
}
