// Contact and trigger events: once per pair of objects, relative velocity and
// contact points, and nothing stale after deactivation, destruction or
// re-parenting.
#include "engine/physics/WorldInternal.h"
#include "physics_common.h"

namespace physics_test {
namespace {

// A static trigger spanning z from -0.5 to 0.5, with a log on it. It has no rigidbody, so events
// depend on the mover bringing one.
struct Gate {
    World w;
    GameObject* gate;
    EventLog* gateLog;
    Gate() {
        gate = w.object("Gate", {0, 0, 0});
        w.box(gate, {4, 4, 1}, true);
        gateLog = gate->addComponent<EventLog>();
    }
};

TEST(PhysicsEvents, ATriggerPassedOnceReportsOneEnterAndOneExitOnEachSide) {
    struct Case { const char* what; bool compound; bool kinematic; };
    const Case cases[] = {{"ball", false, false}, {"body of three colliders", true, false},
                          {"kinematic ball", false, true}};
    for (const Case& c : cases) {
        Gate g;
        GameObject* mover = g.w.object("Mover", {0, 0, -5});
        auto* s = mover->addComponent<SphereCollider>();
        s->radius = 0.5f;
        // The two extra boxes enter and leave the gate at other moments than the sphere, yet the
        // whole body must still count as one visitor.
        if (c.compound)
            for (float x : {-1.f, 1.f}) g.w.box(g.w.object("Part", {x, 0, 0.5f}, mover->transform()), {0.5f, 0.5f, 0.5f});
        Rigidbody* rb = g.w.body(mover, 1, false);
        rb->isKinematic = c.kinematic;
        if (!c.kinematic) rb->setVelocity({0, 0, 5});
        auto* log = mover->addComponent<EventLog>();
        // 100 steps of 0.02 s are 2 s. At 5 units per second, or 0.1 per step for the kinematic
        // ball, the mover goes from z = -5 to about 5, well clear of the gate.
        for (int i = 0; i < 100; ++i) {
            if (c.kinematic) mover->transform()->translate({0, 0, 0.1f}, Transform::Space::World);
            g.w.step();
        }
        EXPECT_GT(mover->transform()->position().z, 4) << c.what;
        EXPECT_EQ(g.gateLog->triggerEnters, 1) << c.what;
        EXPECT_EQ(g.gateLog->triggerExits, 1) << c.what;
        EXPECT_EQ(log->triggerEnters, 1) << c.what;
        EXPECT_EQ(log->triggerExits, 1) << c.what;
        // Counts cannot be negative, so a zero sum proves that neither side got a collision event.
        EXPECT_EQ(g.gateLog->enters + log->enters, 0) << c.what;
        // Each side is told the other's collider; the trigger's own object is the gate.
        ASSERT_EQ(log->triggers.size(), 1u);
        EXPECT_EQ(log->triggers[0]->gameObject(), g.gate);
        ASSERT_EQ(g.gateLog->triggers.size(), 1u);
        // Compares the body's object because, for the compound mover, the reported collider may
        // sit on a child part.
        EXPECT_EQ(g.gateLog->triggers[0]->bodyObject(), mover);
        // The body passed through: triggers push nothing.
        if (!c.kinematic) {
            EXPECT_NEAR(rb->velocity().z, 5, 1e-4f) << c.what;
        }
    }
}

TEST(PhysicsEvents, StaticThingsAloneReportNothing) {
    Gate g;
    // Placed right inside the gate, so the two overlap from the start; with no rigidbody on
    // either, still nothing may be reported.
    GameObject* block = g.w.object("Block", {0, 0, 0});
    g.w.box(block, {1, 1, 1});
    auto* log = block->addComponent<EventLog>();
    g.w.step(10);
    EXPECT_EQ(g.gateLog->triggerEnters + log->triggerEnters + log->enters, 0);
}

TEST(PhysicsEvents, AnImpactReportsOneEnterOnEachSideWithTheImpactSpeed) {
    struct Case { const char* what; bool wallHasBody; };
    for (const Case& c : {Case{"static wall", false}, Case{"heavy body", true}}) {
        World w;
        GameObject* wall = w.object("Wall", {0, 0, 5});
        w.box(wall, {10, 10, 1});
        // Gives the wall a rigidbody, but one so heavy that a ball of mass 2 barely moves it, so
        // both cases can share the same expected numbers.
        if (c.wallHasBody) w.body(wall, 1e6f, false);
        auto* wallLog = wall->addComponent<EventLog>();
        GameObject* ball = w.object("Ball", {0, 0, 0});
        ball->addComponent<SphereCollider>()->radius = 0.5f;
        Rigidbody* rb = w.body(ball, 2, false);
        rb->setVelocity({0, 0, 8});
        auto* ballLog = ball->addComponent<EventLog>();
        // The ball's front has 4 units to cover (z = 0.5 to 4.5), which takes 0.5 s at speed 8.
        // The remaining second would reveal a repeated enter.
        w.seconds(1.5);
        // These must be ASSERTs: the lines below index the first collision, which does not exist
        // if no event came.
        ASSERT_EQ(ballLog->enters, 1) << c.what;
        ASSERT_EQ(wallLog->enters, 1) << c.what;
        const Collision& hitBall = ballLog->collisions[0];
        const Collision& hitWall = wallLog->collisions[0];
        EXPECT_NEAR(glm::length(hitBall.relativeVelocity), 8, 0.4f) << c.what;
        EXPECT_NEAR(hitBall.relativeVelocity.z, -8, 0.4f) << c.what;  // the wall's minus the ball's
        EXPECT_NEAR(hitWall.relativeVelocity.z, 8, 0.4f) << c.what;
        EXPECT_EQ(hitBall.gameObject, wall);
        EXPECT_EQ(hitBall.colliderObject, wall);
        EXPECT_EQ(hitBall.rigidbody, c.wallHasBody ? wall->getComponent<Rigidbody>() : nullptr);
        EXPECT_EQ(hitWall.rigidbody, rb);
        EXPECT_EQ(hitBall.thisCollider, ball->getComponent<SphereCollider>());
        ASSERT_FALSE(hitBall.contacts.empty());
        const ContactPoint& p = hitBall.contacts[0];
        // The wall is centred at z = 5 and 1 thick, so its near face is at 4.5.
        EXPECT_NEAR(p.point.z, 4.5f, 0.05f);
        EXPECT_NEAR(p.normal.z, -1, 1e-3f);  // from the wall towards the ball
        EXPECT_EQ(p.thisCollider, hitBall.thisCollider);
        EXPECT_EQ(p.otherCollider, wall->getComponent<BoxCollider>());
        ASSERT_FALSE(hitWall.contacts.empty());
        EXPECT_NEAR(hitWall.contacts[0].normal.z, 1, 1e-3f);
    }
}

TEST(PhysicsEvents, ABodyOfSeveralCollidersTouchingCountsOnce) {
    World w;
    GameObject* floor = w.ground(0);
    auto* floorLog = floor->addComponent<EventLog>();
    GameObject* cart = w.object("Cart", {0, 1, 0});
    w.body(cart, 10);
    // Each foot is 1 tall and centred 0.5 below the cart, so with the cart at y = 1 all three
    // soles start exactly at floor level.
    for (float x : {-1.f, 0.f, 1.f}) w.box(w.object("Foot", {x, -0.5f, 0}, cart->transform()), {0.5f, 1, 0.5f});
    auto* cartLog = cart->addComponent<EventLog>();
    w.seconds(2);
    EXPECT_EQ(cartLog->enters, 1);
    EXPECT_EQ(floorLog->enters, 1);
    EXPECT_EQ(floorLog->collisions[0].gameObject, cart);  // the other body's object
    // The collider's object is one of the feet, since the cart itself carries no collider.
    EXPECT_NE(floorLog->collisions[0].colliderObject, cart);
    // Lifted off: the last foot to leave sends the one exit.
    cart->transform()->setPosition({0, 5, 0});
    // Two steps are enough to notice the separation but far too few to fall back from y = 5, so no
    // new enter can mix in.
    w.step(2);
    EXPECT_EQ(cartLog->exits, 1);
    EXPECT_EQ(floorLog->exits, 1);
}

// A crate settled on the floor with one enter already logged on the floor's side, the starting
// point for tests that break a contact. It starts 0.1 above the floor, so the contact comes from a
// real landing.
struct Resting {
    World w;
    GameObject* floor;
    EventLog* floorLog;
    GameObject* crate;
    EventLog* crateLog;
    // Shared ownership keeps the crate and its log readable after the engine destroys them.
    // Declared after w, it is released before the engine goes.
    std::vector<std::shared_ptr<Object>> keep;
    Resting() {
        floor = w.ground(0);
        floorLog = floor->addComponent<EventLog>();
        crate = w.object("Crate", {0, 0.6f, 0});
        w.box(crate, {1, 1, 1});
        w.body(crate, 5);
        crateLog = crate->addComponent<EventLog>();
        keep = {crate->sharedSelf(), crateLog->sharedSelf()};  // read after a destroy
        w.seconds(1);
        // An ASSERT cannot be used here, because it returns from the function and a constructor
        // does not allow that.
        EXPECT_EQ(floorLog->enters, 1);
    }
};

TEST(PhysicsEvents, DeactivatingOrDestroyingInContactSendsNoExit) {
    // The first pass deactivates the crate, the second destroys it.
    for (int destroy = 0; destroy < 2; ++destroy) {
        Resting r;
        if (destroy) r.w.e().destroy(r.crate);
        else r.crate->setActive(false);
        r.w.step(5);
        EXPECT_EQ(r.floorLog->exits, 0);
        EXPECT_EQ(r.crateLog->exits, 0);
        if (!destroy) {
            // Back again: a fresh contact.
            r.crate->setActive(true);
            r.w.step(5);
            // One enter from the constructor's landing plus one from the reactivation.
            EXPECT_EQ(r.floorLog->enters, 2);
        }
    }
}

TEST(PhysicsEvents, ReparentingInContactSendsNothingStale) {
    Resting r;
    // The foot reaches from x = 0.6 to 0.8, outside the crate's half width of 0.5, and its
    // underside is level with the crate's, so it touches the floor by itself.
    GameObject* foot = r.w.object("Foot", {0.7f, -0.4f, 0}, r.crate->transform());
    r.w.box(foot, {0.2f, 0.2f, 0.2f});
    GameObject* cart = r.w.object("Cart", {3, 0.5f, 0});
    r.w.box(cart, {1, 1, 1});
    r.w.body(cart, 5);
    auto* cartLog = cart->addComponent<EventLog>();
    r.w.seconds(1);
    // Taken once crate, foot and cart have all settled, so later growth could only come from the
    // re-parenting.
    int floorEnters = r.floorLog->enters;
    // The foot leaves the crate's body for the cart's, in the middle of its contact.
    foot->transform()->setParent(cart->transform(), true);
    r.w.seconds(1);
    // The crate's own box still rests on the floor, so losing the foot does not end that pair's
    // contact.
    EXPECT_EQ(r.floorLog->exits, 0);
    EXPECT_EQ(r.crateLog->exits, 0);
    EXPECT_EQ(foot->getComponent<BoxCollider>()->attachedRigidbody(), cart->getComponent<Rigidbody>());
    EXPECT_EQ(r.floorLog->enters, floorEnters);  // the cart already touched the floor
    EXPECT_EQ(cartLog->enters, 1);
    // And away entirely: destroyed mid-contact, in a handler of that very contact's world.
    r.w.e().destroy(foot);
    r.w.step(3);
    // The cart's own box keeps touching the floor, so removing the foot must not look like a
    // departure.
    EXPECT_EQ(cartLog->exits, 0);
}

TEST(PhysicsEvents, EventsQueuedForAnObjectDeactivatedInTheSameDeliveryAreDropped) {
    World w;
    GameObject* wall = w.object("Wall", {0, 0, 3});
    w.box(wall, {10, 10, 1});
    auto* wallLog = wall->addComponent<EventLog>();
    GameObject* ball = w.object("Ball", {0, 0, 0});
    ball->addComponent<SphereCollider>()->radius = 0.5f;
    w.body(ball, 1, false)->setVelocity({0, 0, 10});
    auto* ballLog = ball->addComponent<EventLog>();
    // Switches the ball off while the ball's own enter for the same impact is still waiting. The
    // counts below rely on the wall being told first; the other way round, the ball would log an
    // enter.
    wallLog->onAnyEvent = [&] { ball->setActive(false); };
    w.seconds(1);
    EXPECT_EQ(wallLog->enters, 1);
    EXPECT_EQ(ballLog->enters, 0);
    EXPECT_EQ(wallLog->exits, 0);
}

TEST(PhysicsEvents, HandlersThatChangeTheWorldCrashNothing) {
    World w;
    w.ground(0);
    std::vector<GameObject*> crates;
    std::vector<std::shared_ptr<Object>> keep;
    for (int i = 0; i < 6; ++i) {
        // Spaced 2 apart so that even a crate grown to width 2 stays clear of its neighbours, and
        // started at rising heights so that the landings, and with them the handlers, fall at
        // different times.
        GameObject* c = w.object("Crate", {i * 2.f, 1 + i * 0.5f, 0});
        w.box(c, {1, 1, 1});
        w.body(c, 1);
        auto* log = c->addComponent<EventLog>();
        crates.push_back(c);
        keep.push_back(c->sharedSelf());  // still readable once destroyed
        // c and i are captured by value because they change with each pass of the loop, while w
        // outlives every handler call.
        log->onAnyEvent = [&w, c, i] {
            switch (i % 3) {
                case 0: w.e().destroy(c); break;
                case 1: c->getComponent<Rigidbody>()->isKinematic = true; break;
                // Growing on landing leaves the crate sunk in the floor: with its centre near 0.5,
                // the new half height of 1 reaches down to -0.5. The physics has to push it up
                // until the centre is at 1.
                default: c->getComponent<BoxCollider>()->size = {2, 2, 2}; break;
            }
        };
    }
    w.seconds(3);
    EXPECT_TRUE(crates[0]->isDead());
    EXPECT_TRUE(crates[1]->getComponent<Rigidbody>()->isKinematic);
    // The grown crate rests on its new size.
    EXPECT_NEAR(crates[2]->transform()->position().y, 1, 0.05f);
}

}  // namespace
}  // namespace physics_test
