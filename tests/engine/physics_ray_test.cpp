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

// Rays look things up by where they lie: boxes of every size (one larger than
// any lookup cell, one on both sides of the origin's cells), bodies that moved
// across cells, rays short and long, level, slanting and vertical all find
// what testing every box in turn finds.
TEST(PhysicsRay, FindWhatTestingEveryColliderFinds) {
    World w;
    unsigned seed = 12345;
    auto rnd = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / (float)(1u << 24);
    };
    struct Box { GameObject* o; Vec3 size; };
    std::vector<Box> boxes;
    auto add = [&](Vec3 at, Vec3 size) {
        GameObject* o = w.object("Box" + std::to_string(boxes.size()), at);
        w.box(o, size);
        boxes.push_back({o, size});
        return o;
    };
    add({0, -1, 0}, {600, 1, 500});
    add({-3, 2, -3}, {7, 3, 7});
    for (int i = 0; i < 150; ++i)
        add({rnd(-120, 120), rnd(0, 6), rnd(-120, 120)}, {rnd(0.2f, 30), rnd(0.2f, 8), rnd(0.2f, 30)});
    std::vector<GameObject*> movers;
    for (int i = 0; i < 6; ++i) {
        GameObject* o = add({rnd(-60, 60), 2, rnd(-60, 60)}, {2, 2, 4});
        w.body(o, 1, false)->isKinematic = true;
        movers.push_back(o);
    }
    auto nearest = [&](Vec3 from, Vec3 dir, float len, GameObject*& which) {
        float best = len;
        which = nullptr;
        for (const Box& b : boxes) {
            const Vec3 c = b.o->transform()->position(), lo = c - b.size * 0.5f, hi = c + b.size * 0.5f;
            if (glm::all(glm::greaterThan(from, lo)) && glm::all(glm::lessThan(from, hi))) continue;  // starts inside
            float tIn = 0, tOut = best;
            bool miss = false;
            for (int k = 0; k < 3 && !miss; ++k) {
                if (std::fabs(dir[k]) < 1e-12f) {
                    miss = from[k] < lo[k] || from[k] > hi[k];
                    continue;
                }
                float t1 = (lo[k] - from[k]) / dir[k], t2 = (hi[k] - from[k]) / dir[k];
                if (t1 > t2) std::swap(t1, t2);
                tIn = std::max(tIn, t1);
                tOut = std::min(tOut, t2);
                miss = tIn > tOut;
            }
            if (!miss && tIn < best) best = tIn, which = b.o;
        }
        return best;
    };
    for (int round = 0; round < 4; ++round) {
        for (GameObject* m : movers) m->transform()->setPosition({rnd(-100, 100), 2, rnd(-100, 100)});
        w.step(2);
        for (int i = 0; i < 400; ++i) {
            Vec3 from{rnd(-150, 150), rnd(0.5f, 12), rnd(-150, 150)};
            Vec3 dir = i % 5 == 0 ? Vec3{0, -1, 0} : Vec3{rnd(-1, 1), rnd(-0.3f, 0.1f), rnd(-1, 1)};
            if (i % 7 == 0) dir.y = 0;
            if (i % 11 == 0) {
                // From far off or high above, at a point of the field.
                from = {rnd(-1000, 1000), rnd(20, 300), rnd(-1000, 1000)};
                dir = Vec3{rnd(-100, 100), rnd(-2, 8), rnd(-100, 100)} - from;
            }
            if (glm::length(dir) < 1e-3f) continue;
            dir = glm::normalize(dir);
            const float len = i % 3 == 0 ? 1e30f : rnd(1, 60);
            GameObject* expected = nullptr;
            const float t = nearest(from, dir, std::min(len, 1e5f), expected);
            RaycastHit hit;
            const bool got = w.e().physics()->raycast(Ray{from, dir}, hit, len);
            ASSERT_EQ(got, expected != nullptr) << round << " " << i;
            if (!got) continue;
            EXPECT_NEAR(hit.distance, t, 2e-3f) << round << " " << i;
            if (std::fabs(hit.distance - t) < 1e-4f) {
                EXPECT_EQ(hit.gameObject, expected) << round << " " << i;
            }
        }
    }
}

// Of two colliders hit at one distance the older wins.
TEST(PhysicsRay, OfTwoHitsAtOneDistanceTheOlderColliderWins) {
    World w;
    GameObject* first = w.object("First", {0, 0, 5});
    w.box(first, {1, 1, 1});
    GameObject* second = w.object("Second", {0, 0, 5});
    w.box(second, {1, 1, 1});
    w.step();
    RaycastHit hit;
    ASSERT_TRUE(w.e().physics()->raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.gameObject, first);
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

// Pointer hooks reach the behaviours of what the pointer is over; a class
// tells whether it has any, and a level whose behaviours have none casts no
// pointer ray.
class PointerLog : public Behaviour {
    HAULER_COMPONENT(PointerLog)
public:
    std::string seen;
    void onPointerEnter() override { seen += "enter "; }
    void onPointerExit() override { seen += "exit "; }
    void onPointerDown() override { seen += "down "; }
    void onPointerUp() override { seen += "up "; }
    void onPointerClick() override { seen += "click "; }
};
class PointerLogKin final : public PointerLog {
    HAULER_COMPONENT(PointerLogKin)
};
class NoPointer final : public Behaviour {
    HAULER_COMPONENT(NoPointer)
public:
    void onTriggerEnter(Collider*) override {}
};

TEST(PhysicsRay, PointerHooksGoToWhatThePointerIsOver) {
    EXPECT_TRUE(PointerLog().hasPointerHooks());
    EXPECT_TRUE(PointerLogKin().hasPointerHooks());
    EXPECT_FALSE(NoPointer().hasPointerHooks());
    EXPECT_FALSE(BoxCollider().hasPointerHooks());

    World w;
    GameObject* camObj = w.object("Camera", {0, 0, -10});
    auto* cam = camObj->addComponent<Camera>();
    cam->isMain = true;
    GameObject* button = w.object("Button", {0, 0, 0});
    w.box(button, {2, 2, 0.1f});
    button->addComponent<NoPointer>();
    w.step();
    const Vec3 on = cam->worldToScreenPoint({0, 0, 0}), off = cam->worldToScreenPoint({4, 0, 0});
    Input& in = w.e().input();
    // Nobody listens yet: no ray. One that comes later hears of the pointer over it.
    in.injectMouseMove({on.x, on.y});
    w.step(2);
    auto* log = button->addComponent<PointerLog>();
    w.step();
    in.injectMouseButton(0, true);
    w.step();
    in.injectMouseButton(0, false);
    w.step();
    in.injectMouseMove({off.x, off.y});
    w.step();
    EXPECT_EQ(log->seen, "enter down up click exit ");
}

}  // namespace
}  // namespace physics_test
