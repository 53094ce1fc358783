// Rigid bodies: rest, the fixed step, forces, centre of mass, teleports,
// kinematic bodies, constraints, interpolation and determinism.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/physics/WorldInternal.h"
#include "physics_common.h"

namespace physics_test {
namespace {

// Builds small scenes in a World, steps them frame by frame and compares the poses and velocities
// of the bodies with values worked out by hand. Each frame adds its time to the simulation, which
// advances in fixed steps of 0.02 s, so a frame may run no step, one or several. Changes made
// through a Transform or Rigidbody are therefore checked only after stepping again. Later tests
// compare whole recorded runs bit by bit, feed in nonsense values and check the body index against
// a std::map.
TEST(PhysicsBody, DroppedBoxComesToRestAndStaysWithinACentimetre) {
    World w;
    w.ground(0);
    GameObject* crate = w.object("Crate", {0, 2, 0});
    w.box(crate, {1, 1, 1});
    w.body(crate, 10);
    w.seconds(4);
    Vec3 rest = crate->transform()->position();
    EXPECT_NEAR(rest.y, 0.5f, 0.02f);
    float worst = 0;
    // Measures each frame against the first resting pose, not the previous frame, so a slow creep
    // adds up and shows as well as a jitter.
    for (int i = 0; i < 60 * 50; ++i) {
        w.step();
        worst = std::max(worst, glm::length(crate->transform()->position() - rest));
    }
    EXPECT_LT(worst, 0.01f);
}

TEST(PhysicsBody, FixedStepsFollowGameTimeAndAreCappedPerFrame) {
    struct Case { double dt; int frames; unsigned long long steps; };
    // The last row is 1/3 s divided by 0.02 s, which is 16.67, so 16 whole steps run.
    const Case cases[] = {
        {0.02, 10, 10},        // one step a frame
        {1.0 / 60, 60, 50},    // 50 steps a second at 60 frames a second
        {0.01, 10, 5},         // a step every other frame
        {1.0, 1, 16},          // the frame time is clamped to 1/3 s
    };
    for (const Case& c : cases) {
        World w(c.dt);
        // Only the difference is compared, so steps taken while the World was set up do not
        // matter.
        unsigned long long before = w.physics().stepCount();
        w.step(c.frames);
        EXPECT_EQ(w.physics().stepCount() - before, c.steps) << "dt " << c.dt;
    }
    // Never more than 17 steps in a frame, whatever has accumulated.
    World w(0.3);
    w.step(1);
    unsigned long long before = w.physics().stepCount();
    w.step(1);
    // A 0.3 s frame is 15 steps, and a leftover of under one step can add one more. The limit of
    // 17 belongs to the longest frame: 1/3 s plus almost 0.02 s left over is at most 17.67 steps.
    EXPECT_LE(w.physics().stepCount() - before, 17u);
}

TEST(PhysicsBody, ForceModesChangeVelocityOverOneStep) {
    struct Case { ForceMode mode; float expected; };
    // Mass 2, push 10 along x, one step of 0.02 s.
    const Case cases[] = {
        {ForceMode::Force, 10 * 0.02f / 2},
        {ForceMode::Acceleration, 10 * 0.02f},
        {ForceMode::Impulse, 10 / 2.f},
        {ForceMode::VelocityChange, 10},
    };
    for (const Case& c : cases) {
        World w;
        GameObject* o = w.object("Puck", {0, 5, 0});
        w.box(o, {1, 1, 1});
        Rigidbody* rb = w.body(o, 2, false);
        w.step();
        rb->addForce({10, 0, 0}, c.mode);
        w.step();
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << int(c.mode);
        // Forces last one step only.
        w.step(3);
        // A Force push that was still acting would have grown from 0.1 to 0.4 over these three
        // steps.
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << int(c.mode);
    }
}

TEST(PhysicsBody, TorqueAndForceAtPositionSpinTheBody) {
    World w;
    GameObject* o = w.object("Wheel", {0, 5, 0});
    w.box(o, {1, 1, 1});
    Rigidbody* rb = w.body(o, 1, false);
    // Without this, drag would slow the spin during the step and the 90 expected at the end would
    // not be met.
    rb->angularDrag = 0;
    w.step();
    // The push is 1 to the right of the centre and points along z, so its torque is (1, 0, 0) x
    // (0, 0, 10) = (0, -10, 0), hence the negative spin about y. The linear velocity is 10 / 1
    // wherever the push lands.
    rb->addForceAtPosition({0, 0, 10}, o->transform()->position() + Vec3(1, 0, 0), ForceMode::Impulse);
    w.step();
    EXPECT_NEAR(rb->velocity().z, 10, 1e-3f);
    EXPECT_LT(rb->angularVelocity().y, -1.f);  // pushed forward on its right: turns left
    // Clears the spin from the push, so the next result comes from the torque alone.
    rb->setAngularVelocity({0, 0, 0});
    rb->addTorque({0, 90, 0}, ForceMode::VelocityChange);
    w.step();
    EXPECT_NEAR(rb->angularVelocity().y, 90, 1e-2f);
}

TEST(PhysicsBody, CentreOfMassMovesWithoutMovingTheBody) {
    World w;
    w.ground(0);
    GameObject* o = w.object("Cart", {0, 0.5f, 0});
    w.box(o, {2, 1, 4});
    Rigidbody* rb = w.body(o, 100);
    w.seconds(2);
    EXPECT_NEAR(rb->centerOfMass().z, 0, 1e-5f);  // computed from the collider
    Vec3 before = o->transform()->position();
    // The first value returns at the end, so going back to an earlier centre is covered too.
    const Vec3 coms[] = {{0, -0.3f, -0.5f}, {0.2f, 0, 1}, {0, -0.3f, -0.5f}};
    for (Vec3 c : coms) {
        rb->setCenterOfMass(c);
        w.step();
        EXPECT_EQ(rb->centerOfMass(), c);
        // The reference pose is not updated between changes, so small shifts add up against one
        // limit.
        EXPECT_NEAR(glm::length(o->transform()->position() - before), 0, 2e-3f);
        // Adding the local centre straight to the position is right only because the cart stands
        // unturned.
        EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - (o->transform()->position() + c)), 0, 2e-3f);
    }
}

TEST(PhysicsBody, PosesSetByGameCodeTeleportAndKeepVelocity) {
    World w;
    GameObject* o = w.object("Ball", {0, 10, 0});
    auto* s = o->addComponent<SphereCollider>();
    s->radius = 0.5f;
    Rigidbody* rb = w.body(o, 1, false);
    rb->setVelocity({1, 0, 0});
    w.step(5);
    o->transform()->setPosition({50, 3, 7});
    w.step();
    // The step starts from the new pose and then moves on at 1 m/s for 0.02 s, giving 50.02.
    EXPECT_NEAR(o->transform()->position().x, 50.02f, 1e-3f);
    EXPECT_NEAR(o->transform()->position().z, 7, 1e-4f);
    // Had the jump been taken as motion, about 49.9 m in one step would read as nearly 2500 m/s.
    EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
}

TEST(PhysicsBody, KinematicBodyFollowsItsTransformAndPushes) {
    World w;
    w.ground(0);
    GameObject* pusher = w.object("Pusher", {-3, 0.5f, 0});
    w.box(pusher, {1, 1, 1});
    Rigidbody* kin = w.body(pusher, 1);
    kin->isKinematic = true;
    GameObject* crate = w.object("Crate", {0, 0.5f, 0});
    w.box(crate, {1, 1, 1});
    w.body(crate, 1);
    w.step(10);
    for (int i = 0; i < 100; ++i) {
        // 100 moves of 0.04 m take the pusher from -3 to 1.
        pusher->transform()->translate({0.04f, 0, 0}, Transform::Space::World);
        w.step();
    }
    EXPECT_NEAR(pusher->transform()->position().x, 1, 1e-4f);
    EXPECT_NEAR(kin->position().x, 1, 1e-4f);
    // The pusher's front face ends at 1 + 0.5 = 1.5, so a crate centred beyond that was pushed
    // ahead and not passed through.
    EXPECT_GT(crate->transform()->position().x, 1.5f);
    // Its velocity is its last step's move (0.04 m a frame, a step of 0.02 s
    // spans one frame or two), worked out when asked for.
    const float vx = kin->velocity().x;
    EXPECT_TRUE(std::fabs(vx - 2) < 1e-3f || std::fabs(vx - 4) < 1e-3f) << vx;
    // Dynamic again: gravity takes it, from rest.
    kin->isKinematic = false;
    pusher->transform()->setPosition({-10, 3, 0});
    w.step(50);
    EXPECT_NEAR(pusher->transform()->position().y, 0.5f, 0.02f);
    // Sideways speed left over from pushing would have carried the body away from -10.
    EXPECT_NEAR(pusher->transform()->position().x, -10, 0.01f);
}

TEST(PhysicsBody, FrozenAxesDoNotMove) {
    World w;
    GameObject* o = w.object("Slider", {0, 5, 0});
    w.box(o, {1, 1, 1});
    Rigidbody* rb = w.body(o, 1);
    rb->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
    rb->setVelocity({2, 0, 0});
    rb->setAngularVelocity({0, 50, 0});
    w.seconds(1);
    // Gravity acts on this body, so an unchanged height shows that the frozen axis holds it.
    EXPECT_NEAR(o->transform()->position().y, 5, 1e-4f);
    EXPECT_NEAR(o->transform()->position().x, 2, 0.05f);
    EXPECT_NEAR(math::angle(o->transform()->rotation(), Quat(1, 0, 0, 0)), 0, 1e-2f);
}

TEST(PhysicsBody, InterpolatedTransformShowsThePoseBetweenTheLastTwoSteps) {
    // At 60 frames to 50 steps a second some frames run no step at all, which is what makes the
    // two bodies look different.
    World w(1.0 / 60);
    GameObject* a = w.object("Smooth", {0, 0, 0});
    // Kept 10 away in z so that the two bodies cannot touch.
    GameObject* b = w.object("Stepped", {0, 0, 10});
    for (GameObject* o : {a, b}) {
        w.box(o, {1, 1, 1});
        w.body(o, 1, false)->setVelocity({1, 0, 0});
    }
    a->getComponent<Rigidbody>()->interpolate = true;
    // Seven frames are about 0.117 s, or 5 steps, so there are two poses to blend between before
    // the comparison starts.
    w.step(7);
    for (int i = 0; i < 30; ++i) {
        w.step();
        double t = w.e().time().time;
        double steps = (double)w.physics().stepCount() * 0.02;
        // One step behind game time, without the 50/60 stutter.
        EXPECT_NEAR(a->transform()->position().x, t - 0.02, 1e-4);
        EXPECT_NEAR(b->transform()->position().x, steps, 1e-4);
        // Interpolation changes only what the Transform shows; the simulated positions of both
        // bodies stay the same.
        EXPECT_NEAR(a->getComponent<Rigidbody>()->position().x, b->getComponent<Rigidbody>()->position().x, 1e-5);
    }
    // A pose set by the game shows at once and clears the history.
    a->transform()->setPosition({100, 0, 0});
    w.step();
    // At most one step of 0.02 m may follow the jump. Blending with the old pose would put the
    // body far short of 100.
    EXPECT_NEAR(a->transform()->position().x, 100, 0.021);
}

// Drives a car about and returns every pose of the car's parts, as bytes.
std::vector<float> driveAndRecord() {
    World w(1.0 / 60);
    w.ground(0);
    Car car = Car::build(w, {0, 0.8f, 0});
    GameObject* crate = w.object("Crate", {1, 0.5f, 12});
    w.box(crate, {1, 1, 1});
    w.body(crate, 50);
    std::vector<float> out;
    // The phases overlap on purpose-built ranges: motor for frames 0 to 199, steering to 15 for
    // 101 to 249, and brakes from 301 on.
    for (int f = 0; f < 400; ++f) {
        car.drive(f < 200 ? 400.f : 0.f);
        car.steer(f > 100 && f < 250 ? 15.f : -5.f);
        car.brake(f > 300 ? 2000.f : 0.f);
        w.step();
        for (GameObject* o : {car.root, crate}) {
            Vec3 p = o->transform()->position();
            Quat q = o->transform()->rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
        out.push_back(car.wheels[2]->rpm());
    }
    return out;
}

TEST(PhysicsBody, SameInputsAndFrameTimesGiveBitIdenticalPoses) {
    std::vector<float> a = driveAndRecord();
    std::vector<float> b = driveAndRecord();
    ASSERT_EQ(a.size(), b.size());
    // Comparing bytes is stricter than comparing floats, since 0 and -0 count as different and
    // identical NaNs as the same.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    // The run did something.
    EXPECT_GT(std::fabs(a[a.size() - 15]) + std::fabs(a[a.size() - 13]), 5.f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

TEST(PhysicsBody, NonsenseValuesCrashNothingAndPoisonNoNeighbour) {
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, -5, 0};
    for (float v : bad) {
        World w;
        w.ground(0);
        Car car = Car::build(w, {0, 0.8f, 0});
        GameObject* neighbour = w.object("Neighbour", {10, 1, 0});
        w.box(neighbour, {1, 1, 1});
        w.body(neighbour, 1);
        GameObject* odd = w.object("Odd", {-10, 1, 0});
        BoxCollider* box = w.box(odd, {1, 1, 1});
        Rigidbody* rb = w.body(odd, 1);
        // Lets the bodies run with valid values first, so the bad ones reach a simulation that is
        // already under way.
        w.step(5);
        WheelCollider* wc = car.wheels[0];
        wc->radius = v;
        wc->mass = v;
        wc->suspensionDistance = v;
        wc->steerAngle = v;
        wc->motorTorque = v;
        wc->suspensionSpring.targetPosition = v;
        wc->forwardFriction.stiffness = v;
        wc->sidewaysFriction.extremumSlip = v;
        rb->mass = v;
        rb->drag = v;
        rb->addForce({v, 0, 0});
        rb->setVelocity({v, 0, 0});
        box->size = {v, 1, 1};
        car.root->transform()->setPosition({v, 1, 0});
        w.step(50);
        Vec3 p = neighbour->transform()->position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << v;
        // The neighbour started at height 1, so it must also have gone on falling and come to
        // rest, not merely stayed finite.
        EXPECT_NEAR(p.y, 0.5f, 0.02f) << v;
        RaycastHit hit;
        // Queries have to keep working too, not only the stepping.
        EXPECT_TRUE(w.e().physics()->raycast(Ray{{10, 5, 0}, {0, -1, 0}}, hit)) << v;
    }
}

}  // namespace
}  // namespace physics_test

// The index of bodies by object answers as a map does through any run of
// additions, replacements and removals (removal moves later entries up).
TEST(PhysicsBody, BodyIndexAnswersAsAMap) {
    eng::BodyIndex index;
    std::map<const eng::GameObject*, eng::BodyRec*> ref;
    std::vector<eng::BodyRec> recs(4);
    // Makes distinct addresses from 64 upwards, so key 0 is not null. They serve only as keys and
    // point to no real object.
    auto obj = [](unsigned k) { return reinterpret_cast<const eng::GameObject*>(std::uintptr_t(64) * (k + 1)); };
    unsigned seed = 12345;
    for (int step = 0; step < 20000; ++step) {
        // A fixed seed and unsigned arithmetic, which wraps in a defined way, give the same
        // sequence on each run.
        seed = seed * 1103515245u + 12345u;
        const unsigned k = (seed >> 8) % 300, op = (seed >> 20) % 3;
        if (op == 2) {
            // The key may not be present at that moment; removing it must then change nothing, as
            // with the map.
            index.erase(obj(k));
            ref.erase(obj(k));
        } else {
            // op is 0 or 1 here, so the index is at most 2. A repeated key often gets a different
            // record, which tests replacement.
            index.set(obj(k), &recs[op + (k & 1)]);
            ref[obj(k)] = &recs[op + (k & 1)];
        }
        if (step % 97 == 0)
            for (unsigned q = 0; q < 300; ++q) {
                auto it = ref.find(obj(q));
                // All 300 keys are checked, so a removal that loses or misplaces another key's
                // entry shows up, and absent keys must give null.
                ASSERT_EQ(index.get(obj(q)), it == ref.end() ? nullptr : it->second) << step << " " << q;
            }
    }
}
