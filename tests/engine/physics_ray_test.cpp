// Ray casts: nearest hit, length, layers, triggers, origins inside
// colliders, wheels, and camera rays through screen points.
#include "engine/core/Components.h"
#include "engine/physics/WorldInternal.h"
#include "physics_common.h"

namespace physics_test {
namespace {

struct Range {
    World w;
    GameObject* near;
    GameObject* far;
    Range() {
        near = w.object("Near", {0, 0, 5});
        w.box(near, {1, 1, 1});
        far = w.object("Far", {0, 0, 10});
        w.box(far, {4, 4, 1});
    }
    bool cast(Vec3 from, Vec3 dir, RaycastHit& hit, float len = 1e30f, int mask = kDefaultRaycastMask) {
        return w.e().physics()->raycast(Ray{from, dir}, hit, len, mask);
    }
};

TEST(PhysicsRay, ReturnsTheNearestHitWithinTheLength) {
    struct Case { float len; const char* expected; float distance; };
    const Case cases[] = {{1e30f, "Near", 4.5f}, {4.6f, "Near", 4.5f}, {4.4f, nullptr, 0}, {1e5f, "Near", 4.5f}};
    Range r;
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = r.cast({0, 0, 0}, {0, 0, 1}, hit, c.len);
        ASSERT_EQ(got, c.expected != nullptr) << c.len;
        if (!got) {
            EXPECT_EQ(hit.collider, nullptr);
            continue;
        }
        EXPECT_EQ(hit.gameObject->name, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-5f);
        EXPECT_EQ(hit.rigidbody, nullptr);
        EXPECT_EQ(hit.transform(), hit.gameObject->transform());
    }
    // Off to the side the near box is missed; the direction need not be unit length.
    RaycastHit hit;
    ASSERT_TRUE(r.cast({1.5f, 0, 0}, {0, 0, 3}, hit));
    EXPECT_EQ(hit.gameObject, r.far);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_FALSE(r.cast({0, 0, 0}, {0, 0, 0}, hit));
    EXPECT_FALSE(r.cast({0, 0, 0}, {0, 0, -1}, hit));
}

TEST(PhysicsRay, DoesNotHitTheColliderItStartsIn) {
    Range r;
    auto mesh = Mesh::primitive("Cube");
    // Each kind of collider around the origin; the ray goes on to the near box.
    for (int kind = 0; kind < 5; ++kind) {
        GameObject* shell = r.w.object("Shell", {0, 0, 0});
        switch (kind) {
            case 0: r.w.box(shell, {2, 2, 2}); break;
            case 1: shell->addComponent<SphereCollider>()->radius = 1; break;
            case 2: shell->addComponent<CapsuleCollider>(); break;
            case 3: {
                auto* m = shell->addComponent<MeshCollider>();
                m->mesh = mesh;
                m->convex = true;
                shell->transform()->setLocalScale({2, 2, 2});
                break;
            }
            default:
                r.w.box(shell, {2, 2, 2});
                r.w.body(shell, 1, false);  // part of a body
                break;
        }
        RaycastHit hit;
        ASSERT_TRUE(r.cast({0, 0.2f, 0.1f}, {0, 0, 1}, hit)) << kind;
        EXPECT_EQ(hit.gameObject, r.near) << kind;
        // From outside, the same collider is hit.
        ASSERT_TRUE(r.cast({0, 0, -5}, {0, 0, 1}, hit)) << kind;
        EXPECT_EQ(hit.gameObject, shell) << kind;
        EXPECT_NEAR(hit.distance, kind == 2 ? 4.5f : 4.f, 0.02f) << kind;
        r.w.e().destroy(shell);
        r.w.step();
    }
}

TEST(PhysicsRay, LayersTriggersAndBodies) {
    Range r;
    RaycastHit hit;
    // Layer 2 ignores ray casts unless the mask asks for it.
    r.near->layer = kIgnoreRaycastLayer;
    ASSERT_TRUE(r.cast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject, r.far);
    ASSERT_TRUE(r.cast({0, 0, 0}, {0, 0, 1}, hit, 1e30f, ~0));
    EXPECT_EQ(hit.gameObject, r.near);
    ASSERT_TRUE(r.cast({0, 0, 0}, {0, 0, 1}, hit, 1e30f, 1 << 0));
    EXPECT_EQ(hit.gameObject, r.far);
    // Triggers are hit.
    GameObject* gate = r.w.object("Gate", {0, 0, 2});
    r.w.box(gate, {1, 1, 0.2f}, true);
    ASSERT_TRUE(r.cast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject, gate);
    // A collider on a child of a body: its own object, and the body.
    GameObject* cart = r.w.object("Cart", {0, 3, 0});
    Rigidbody* rb = r.w.body(cart, 1, false);
    GameObject* lid = r.w.object("Lid", {0, 0.5f, 0}, cart->transform());
    r.w.box(lid, {1, 0.2f, 1});
    ASSERT_TRUE(r.cast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject, lid);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_EQ(hit.collider->bodyObject(), cart);
    EXPECT_NEAR(hit.point.y, 3.6f, 1e-4f);
    // A deactivated collider is gone at once.
    lid->setActive(false);
    EXPECT_FALSE(r.cast({0, 10, 0}, {0, -1, 0}, hit, 8));
}

// Static colliders follow a move of their own transform or of any ancestor,
// made by game code between two frames.
TEST(PhysicsRay, StaticCollidersFollowMovesOfThemselvesAndTheirAncestors) {
    for (int moved = 0; moved < 3; ++moved) {
        World w;
        GameObject* root = w.object("Root", {0, 0, 0});
        GameObject* mid = w.object("Mid", {0, 0, 0}, root->transform());
        GameObject* leaf = w.object("Leaf", {0, 0, 5}, mid->transform());
        w.box(leaf, {1, 1, 1});
        w.step();
        RaycastHit hit;
        ASSERT_TRUE(w.e().physics()->raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit)) << moved;
        GameObject* which[] = {leaf, mid, root};
        which[moved]->transform()->setLocalPosition(which[moved]->transform()->localPosition() + Vec3{10, 0, 0});
        w.step();
        EXPECT_FALSE(w.e().physics()->raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit)) << moved;
        ASSERT_TRUE(w.e().physics()->raycast(Ray{{10, 0, 0}, {0, 0, 1}}, hit)) << moved;
        EXPECT_NEAR(hit.distance, 4.5f, 1e-3f) << moved;
    }
}

// A ray that does not sync sees a box the game moved, static or a kinematic
// body, only from the next frame's physics on.
TEST(PhysicsRay, UnsyncedRaysSeeTheWorldAsTheFramesPhysicsLeftIt) {
    for (bool kinematic : {false, true}) {
        World w;
        GameObject* box = w.object("Box", {0, 0, 5});
        w.box(box, {1, 1, 1});
        if (kinematic) w.body(box, 1, false)->isKinematic = true;
        w.step();
        box->transform()->setPosition({10, 0, 5});
        RayQuery stale;
        stale.sync = false;
        RaycastHit hit;
        auto* pw = PhysicsWorld::of(w.e());
        EXPECT_TRUE(pw->raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, stale)) << kinematic;
        w.step(2);
        EXPECT_FALSE(pw->raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, stale)) << kinematic;
        EXPECT_TRUE(pw->raycast(Ray{{10, 0, 0}, {0, 0, 1}}, hit, stale)) << kinematic;
        box->transform()->setPosition({0, 0, 5});
        EXPECT_FALSE(pw->raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, stale)) << kinematic;
    }
}

TEST(PhysicsRay, WheelCollidersAreNeverHit) {
    World w;
    w.ground(0);
    Car car = Car::build(w, {0, 0.8f, 0});
    w.seconds(1);
    Vec3 pos;
    Quat rot;
    car.wheels[0]->getWorldPose(pos, rot);
    RaycastHit hit;
    // Through both front wheels, under the shell.
    EXPECT_FALSE(w.e().physics()->raycast(Ray{pos + Vec3(-2, 0, 0), {1, 0, 0}}, hit, 4));
    ASSERT_TRUE(w.e().physics()->raycast(Ray{pos + Vec3(0, 5, 0), {0, -1, 0}}, hit));
    EXPECT_EQ(hit.gameObject->name, "Ground");
}

TEST(PhysicsRay, CameraRaysThroughAButtonsScreenPointHitIt) {
    for (bool ortho : {true, false}) {
        World w;
        GameObject* camObj = w.object("Hud Camera", {0, 0, -10});
        auto* cam = camObj->addComponent<Camera>();
        cam->orthographic = ortho;
        cam->orthographicSize = 5;
        GameObject* button = w.object("Play", {3, 2, 0});
        w.box(button, {1.2f, 0.5f, 0.1f});
        GameObject* other = w.object("Quit", {-3, -2, 0});
        w.box(other, {1.2f, 0.5f, 0.1f});
        w.step();
        Vec3 sp = cam->worldToScreenPoint(button->transform()->position() + Vec3(0.4f, 0.1f, 0));
        RaycastHit hit;
        ASSERT_TRUE(w.e().physics()->raycast(cam->screenPointToRay({sp.x, sp.y}), hit)) << ortho;
        EXPECT_EQ(hit.gameObject, button) << ortho;
        // Just outside it: nothing.
        Vec3 beside = cam->worldToScreenPoint(button->transform()->position() + Vec3(0.7f, 0, 0));
        EXPECT_FALSE(w.e().physics()->raycast(cam->screenPointToRay({beside.x, beside.y}), hit)) << ortho;
    }
}

}  // namespace
}  // namespace physics_test
