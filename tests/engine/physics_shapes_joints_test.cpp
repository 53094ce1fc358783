// Collider shapes (mesh colliders and their rebuilds included) and joints.
#include "engine/physics/WorldInternal.h"
#include "physics_common.h"

namespace physics_test {
namespace {

// Drops bodies onto ground and compares the height where they settle with half the height of their
// shape, then hangs and couples bodies with joints and measures how far the joined points drift
// apart. The shape tests also swap, edit and empty a mesh, or move and disable a static collider,
// and step again to see the body respond. Pendulum supplies the hanging bar for the hinge, ball
// and character joints; the fixed joint and the trailer build their own scenes. Components are
// configured before the first step, and reference poses are taken after stepping or settling.
std::shared_ptr<Mesh> cubeMesh(float size) {
    // A copy of the mesh data, so scaling the vertices leaves the primitive itself as it was.
    auto m = std::make_shared<Mesh>(*Mesh::primitive("Cube"));
    for (Vec3& v : m->vertices) v *= size;
    m->markChanged();
    return m;
}

// Ground of two triangles, 40 m square, its top at y = 0.
std::shared_ptr<Mesh> groundMesh() {
    auto m = std::make_shared<Mesh>();
    m->vertices = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}};
    // Both triangles wind so that their right-hand normal points up: for the first, (0, 0, 40) x
    // (40, 0, 40) = (0, 1600, 0).
    m->triangles = {0, 1, 2, 0, 2, 3};
    return m;
}

TEST(PhysicsShapes, EachShapeRestsOnATriangleMeshAtItsOwnHeight) {
    struct Case { const char* what; float restY; };
    // With the ground at y = 0 and the pivot in the middle, restY is half the height. The sphere
    // and capsule keep their default sizes; the scaled box is 1 x 2 / 2 = 1.
    const Case cases[] = {{"box", 0.5f}, {"sphere", 0.5f}, {"capsule", 1.f}, {"convex mesh", 0.5f},
                          {"mesh on a body (its hull)", 0.5f}, {"scaled box", 1.f}};
    // The index ties cases[i] to the switch below, so a new case needs an entry in both and a
    // higher bound here.
    for (int i = 0; i < 6; ++i) {
        World w;
        GameObject* ground = w.object("Road", {0, 0, 0});
        ground->addComponent<MeshCollider>()->mesh = groundMesh();
        GameObject* o = w.object("Thing", {0, 3, 0});
        switch (i) {
            case 0: w.box(o, {1, 1, 1}); break;
            case 1: o->addComponent<SphereCollider>(); break;
            case 2: o->addComponent<CapsuleCollider>(); break;
            case 3: {
                auto* m = o->addComponent<MeshCollider>();
                m->mesh = cubeMesh(1);
                m->convex = true;
                break;
            }
            case 4: o->addComponent<MeshCollider>()->mesh = cubeMesh(1); break;
            default:
                w.box(o, {1, 1, 1});
                o->transform()->setLocalScale({1, 2, 1});
                break;
        }
        // Without this the capsule could topple, and its height would no longer be half its
        // length.
        w.body(o, 1)->constraints = RigidbodyConstraints::FreezeRotation;
        // The fall of about 2.5 m takes some 0.7 s at 9.81 m/s², which leaves over two seconds to
        // settle.
        w.seconds(3);
        EXPECT_NEAR(o->transform()->position().y, cases[i].restY, 0.02f) << cases[i].what;
    }
}

TEST(PhysicsShapes, AMeshColliderGivenANewMeshRebuildsItsShape) {
    World w;
    w.ground(0);
    GameObject* o = w.object("Hull", {0, 2, 0});
    auto* mc = o->addComponent<MeshCollider>();
    mc->mesh = cubeMesh(1);
    Rigidbody* rb = w.body(o, 1);
    rb->constraints = RigidbodyConstraints::FreezeRotation;
    w.seconds(2);
    EXPECT_NEAR(o->transform()->position().y, 0.5f, 0.02f);
    // Replaced: the body sits on the bigger shape, the explicit centre of mass stays.
    rb->setCenterOfMass({0, -0.1f, 0});
    // The cube doubles around a centre at y = 0.5, so its lower face starts at -0.5, inside the
    // ground. The body has to be pushed up to y = 1.
    mc->setMesh(cubeMesh(2));
    w.seconds(2);
    EXPECT_NEAR(o->transform()->position().y, 1, 0.02f);
    EXPECT_EQ(rb->centerOfMass(), Vec3(0, -0.1f, 0));
    // Changed in place.
    for (Vec3& v : mc->mesh->vertices) v *= 0.5f;
    // The collider still holds the same mesh and setMesh is not called, so this mark is what
    // announces the edit. The size goes from 2 back to 1, hence the rest height of 0.5.
    mc->mesh->markChanged();
    w.seconds(2);
    EXPECT_NEAR(o->transform()->position().y, 0.5f, 0.02f);
    // An empty mesh is no shape and no crash; the body falls through.
    mc->setMesh(std::make_shared<Mesh>());
    w.seconds(1);
    EXPECT_LT(o->transform()->position().y, -1);
}

TEST(PhysicsShapes, CollidersWithoutABodyAreStaticAndFollowTheirTransform) {
    World w;
    GameObject* shelf = w.object("Shelf", {0, 1, 0});
    w.box(shelf, {4, 0.2f, 4});
    GameObject* crate = w.object("Crate", {0, 2, 0});
    w.box(crate, {0.5f, 0.5f, 0.5f});
    w.body(crate, 1);
    w.seconds(2);
    // Shelf top 1 + 0.1, plus half the crate 0.25, gives 1.35. With the shelf at 0 the same sum
    // gives 0.35.
    EXPECT_NEAR(crate->transform()->position().y, 1.35f, 0.02f);
    EXPECT_NEAR(shelf->transform()->position().y, 1, 1e-6f);
    // Moved by game code: its collider goes along (the crate falls onto it).
    shelf->transform()->setPosition({0, 0, 0});
    w.seconds(2);
    EXPECT_NEAR(crate->transform()->position().y, 0.35f, 0.02f);
    // Asleep on it, then the shelf goes: the crate falls.
    w.seconds(4);
    // Makes sure the next step tests waking: a sleeping body would stay in the air if losing its
    // support did not wake it.
    EXPECT_TRUE(crate->getComponent<Rigidbody>()->isSleeping());
    shelf->setActive(false);
    w.seconds(1);
    // There is no ground in this World. One second of free fall is about 4.9 m, from 0.35 to
    // roughly -4.5.
    EXPECT_LT(crate->transform()->position().y, -2);
}

// A bar hanging from a joint at its top end.
struct Pendulum {
    World w;
    GameObject* bar;
    Rigidbody* rb;
    explicit Pendulum(bool tilted = true) {
        // The bar is 2 m long with its centre at y = 5, so its top end, local (0, 1, 0), is at
        // world (0, 6, 0). That point is the pivot for the tilt, the joint anchor and anchorDrift.
        bar = w.object("Bar", {0, 5, 0});
        w.box(bar, {0.2f, 2, 0.2f});
        rb = w.body(bar, 1);
        // Without drag the swing keeps its height, so the free bar can travel far from its start.
        rb->angularDrag = 0;
        // Turning about the top end leaves the anchor in place and moves only the rest of the bar.
        // It happens before joint() is called, so the tilted pose is the joint's zero.
        if (tilted) bar->transform()->rotateAround({0, 6, 0}, {0, 0, 1}, 60);
    }
    // Adds the joint with no connected body, so it holds the bar to a fixed point in the world.
    // Call it before stepping, or the bar falls away from the pivot.
    template <class J> J* joint() {
        J* j = bar->addComponent<J>();
        j->anchor = {0, 1, 0};
        j->axis = {0, 0, 1};
        return j;
    }
    float anchorDrift() { return glm::length(bar->transform()->transformPoint({0, 1, 0}) - Vec3(0, 6, 0)); }
};

TEST(PhysicsJoints, AHingeSwingsAboutItsAxisWithinItsLimits) {
    Pendulum free;
    free.joint<HingeJoint>();
    Pendulum limited;
    auto* h = limited.joint<HingeJoint>();
    h->useLimits = true;
    h->limits = {-20, 20};
    float mostFree = 0, mostLimited = 0, drift = 0;
    for (int i = 0; i < 150; ++i) {
        free.w.step();
        limited.w.step();
        mostFree = std::max(mostFree, std::fabs(free.bar->getComponent<HingeJoint>()->angle()));
        mostLimited = std::max(mostLimited, std::fabs(h->angle()));
        drift = std::max({drift, free.anchorDrift(), limited.anchorDrift()});
        // Only about z.
        Vec3 e = free.bar->transform()->eulerAngles();
        // Wraps the angle to around zero, so that a tiny negative turn does not read as a full
        // one: 359.8 + 180 = 539.8, modulo 360 is 179.8, minus 180 is -0.2.
        EXPECT_NEAR(std::fmod(e.x + 180, 360) - 180, 0, 0.5f);
        EXPECT_NEAR(std::fmod(e.y + 180, 360) - 180, 0, 0.5f);
    }
    // The bar starts 60° from hanging straight down, so it must come at least close to the bottom
    // of its swing.
    EXPECT_GT(mostFree, 55);
    // A rebuild of the body (a new centre of mass) keeps the joint's zero.
    float before = free.bar->getComponent<HingeJoint>()->angle();
    free.rb->setCenterOfMass({0, 0.3f, 0});
    free.w.step();
    // The bar swings on during that one step; the 8° leave room for it.
    EXPECT_NEAR(free.bar->getComponent<HingeJoint>()->angle(), before, 8);
    EXPECT_LT(free.anchorDrift(), 0.03f);
    // The angle is measured from where the joint was made (at 60°): the bar stays within 20° of it.
    EXPECT_LT(mostLimited, 22);
    EXPECT_LT(drift, 0.03f);
}

TEST(PhysicsJoints, BallAndCharacterJointsKeepTheAnchorsTogether) {
    Pendulum ball;
    ball.joint<BallJoint>();
    Pendulum character;
    auto* cj = character.joint<CharacterJoint>();
    cj->swing1Limit = cj->swing2Limit = 30;
    float drift = 0, swing = 0;
    for (int i = 0; i < 150; ++i) {
        ball.w.step();
        character.w.step();
        drift = std::max({drift, ball.anchorDrift(), character.anchorDrift()});
        // The angle between whole rotations, measured from the tilted starting pose, so twist
        // counts as well as swing.
        swing = std::max(swing, math::angle(character.bar->transform()->rotation(), math::angleAxis(60, {0, 0, 1})));
    }
    EXPECT_LT(drift, 0.03f);
    EXPECT_LT(swing, 75.f);  // limited; twist and swing together
    EXPECT_GT(ball.bar->transform()->position().x, -0.1f);  // it swung down
}

TEST(PhysicsJoints, AFixedJointHoldsTwoBodiesInTheirPose) {
    World w;
    w.ground(0);
    GameObject* a = w.object("A", {0, 0.5f, 0});
    w.box(a, {1, 1, 1});
    w.body(a, 10);
    // B starts 0.1 m above A and half a metre off its centre, so without the joint it would drop
    // and the offset would change.
    GameObject* b = w.object("B", {0, 1.6f, 0.5f});
    w.box(b, {1, 1, 1});
    w.body(b, 1);
    b->addComponent<FixedJoint>()->connectedBody = a->getComponent<Rigidbody>();
    w.step();
    // Measured in A's own frame, so motion and rotation shared by both bodies cancel out.
    Vec3 offset = a->transform()->inverseTransformPoint(b->transform()->position());
    a->getComponent<Rigidbody>()->addForce({2000, 0, 0}, ForceMode::Force);
    w.seconds(2);
    // The pair has to have really moved, or the pose check below would prove little.
    EXPECT_GT(a->transform()->position().x, 0.5f);
    EXPECT_LT(glm::length(a->transform()->inverseTransformPoint(b->transform()->position()) - offset), 0.02f);
}

TEST(PhysicsJoints, ATrailerOnABallHitchFollowsTheCar) {
    World w(1.0 / 60);
    w.ground(0);
    Car car = Car::build(w, {0, 0.8f, 0});
    GameObject* trailer = w.object("Trailer", {0, 1.2f, -4.5f});
    w.box(trailer, {1.6f, 1, 4});
    Rigidbody* trb = w.body(trailer, 800);
    trb->setCenterOfMass({0, -0.5f, 0});
    // Its front rests on the hitch; its back on a wheel pair.
    for (float x : {-0.8f, 0.8f}) {
        // The wheels sit 1.2 m behind the trailer's centre and the hitch 2.4 m ahead, so the hitch
        // carries about 1.2 / 3.6, a third of the weight.
        auto* wc = w.object("TrailerWheel", {x, -0.5f, -1.2f}, trailer->transform())->addComponent<WheelCollider>();
        wc->radius = 0.4f;
    }
    auto* hitch = trailer->addComponent<CharacterJoint>();
    hitch->connectedBody = car.rb;
    // In world terms (0, 0.9, -2.1), which is 0.4 m ahead of the trailer's front face.
    hitch->anchor = {0, -0.3f, 2.4f};
    hitch->axis = {0, 0, 1};
    hitch->swingAxis = {0, 1, 0};
    hitch->swing1Limit = 80;
    hitch->swing2Limit = 20;
    w.seconds(2);
    // Taken after the springs have settled and in the car's frame, so later driving and turning do
    // not count as drift.
    Vec3 hitchOnCar = car.root->transform()->inverseTransformPoint(trailer->transform()->transformPoint(hitch->anchor));
    car.drive(600);
    w.seconds(6);
    car.drive(0);
    car.steer(20);
    w.seconds(3);
    EXPECT_GT(trailer->transform()->position().z, 10);
    Vec3 now = car.root->transform()->inverseTransformPoint(trailer->transform()->transformPoint(hitch->anchor));
    EXPECT_LT(glm::length(now - hitchOnCar), 0.05f);
    EXPECT_GT(trailer->transform()->up().y, 0.95f);  // upright
    EXPECT_TRUE(hitch->autoConfigureConnectedAnchor);
    // The test never sets this anchor, so a value other than zero shows that it was worked out
    // from the bodies' poses.
    EXPECT_NE(hitch->connectedAnchor, Vec3(0));
}

}  // namespace
}  // namespace physics_test
