// World conventions, transforms, input state, clock and platform services.
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"

using namespace eng;

namespace {

// Compares component by component with an absolute tolerance. An eps of 0 demands equal values,
// which the cached-pose test below relies on.
void near3(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Conventions, PositiveYawTurnsClockwiseFromAbove) {
    // Together the two lines fix the axes: y is up, +z is forward and +x is right, so a yaw of 90
    // carries +z onto +x.
    near3(math::euler(0, 90, 0) * Vec3(0, 0, 1), {1, 0, 0});   // forward turns to the right
    near3(math::euler(90, 0, 0) * Vec3(0, 0, 1), {0, -1, 0});  // positive pitch looks down
}

TEST(Conventions, EulerAppliesZThenXThenYAndReadsBackInRange) {
    const Vec3 cases[] = {{10, 20, 30}, {350, 5, 0}, {0, 270, 45}, {30, 181, 359}, {0, 0, 0}};
    for (Vec3 e : cases) {
        Quat q = math::euler(e);
        // In a quaternion product the rightmost factor acts first, so this spells out z, then x,
        // then y.
        Quat manual = math::angleAxis(e.y, {0, 1, 0}) * math::angleAxis(e.x, {1, 0, 0}) * math::angleAxis(e.z, {0, 0, 1});
        EXPECT_LT(math::angle(q, manual), 1e-3f);
        // The angles read back need not be the ones put in, since several triples can give one
        // rotation. So only their range is checked here, and below that they rebuild the same
        // rotation.
        Vec3 back = math::toEuler(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.f);
            EXPECT_LT(back[i], 360.f);
        }
        EXPECT_LT(math::angle(math::euler(back), q), 1e-2f);
    }
    // Negative angles come back wrapped by a full turn: -10 reads as 350 and -90 as 270.
    near3(math::toEuler(math::euler(-10, -90, 0)), {350, 270, 0}, 1e-3f);
}

TEST(Conventions, LookRotationHandlesParallelAndZeroForward) {
    near3(math::lookRotation({1, 0, 0}) * Vec3(0, 0, 1), {1, 0, 0});
    // With forward along up, their cross product is zero and gives no sideways axis. Only the
    // resulting forward is checked, so the roll about it is left open.
    near3(math::lookRotation({0, 1, 0}) * Vec3(0, 0, 1), {0, 1, 0});  // forward parallel to up
    // A zero direction yields the identity rotation. Quat takes w first, as the normalized (2, 0,
    // 0, 0) below shows by reading w = 1.
    EXPECT_LT(math::angle(math::lookRotation({0, 0, 0}), Quat(1, 0, 0, 0)), 1e-4f);
    Quat q = math::normalized(Quat(2, 0, 0, 0));
    EXPECT_NEAR(q.w, 1.f, 1e-6f);
}

TEST(Conventions, TextFormsOfNumbersAndSpans) {
    EXPECT_EQ(formatFloat(300.f), "300");
    EXPECT_EQ(formatFloat(0.5f), "0.5");
    EXPECT_EQ(formatFloat(0.1f), "0.1");
    EXPECT_EQ(formatDouble(-0.0), "0");
    EXPECT_EQ(formatTimeSpan(0), "00:00:00");
    EXPECT_EQ(formatTimeSpan(Clock::kTicksPerSecond * 185), "00:03:05");
    // 90000 s is 25 hours, so a day part appears before the hours. The 5 extra ticks print as a
    // seven-digit fraction, which makes one tick 100 ns; whole seconds print no fraction.
    EXPECT_EQ(formatTimeSpan(Clock::kTicksPerSecond * 90000 + 5), "1.01:00:00.0000005");
    EXPECT_EQ(formatTimeSpan(-Clock::kTicksPerSecond * 61), "-00:01:01");
    // Halves go to the even neighbour, so 2.5 rounds down while 3.5 rounds up.
    EXPECT_EQ(math::roundToInt(2.5f), 2);
    EXPECT_EQ(math::roundToInt(3.5f), 4);
}

TEST(Transforms, HierarchyPoseAndParentingKeepWorld) {
    Engine e;
    GameObject* p = e.createObject("P");
    GameObject* c = e.createObject("C", p->transform());
    p->transform()->setPosition({10, 0, 0});
    p->transform()->setRotation(math::euler(0, 90, 0));
    p->transform()->setLocalScale({2, 2, 2});
    c->transform()->setLocalPosition({0, 0, 1});
    // The parent's scale applies first, then its turn, then its position: (0, 0, 1) becomes (0, 0,
    // 2), then (2, 0, 0), then (12, 0, 0).
    near3(c->transform()->position(), {12, 0, 0});
    near3(c->transform()->forward(), {1, 0, 0});
    near3(p->transform()->inverseTransformPoint({12, 0, 0}), {0, 0, 1});
    // Directions turn with the parent but ignore its scale of 2, so the length stays 1.
    near3(p->transform()->transformDirection({0, 0, 1}), {1, 0, 0});
    // Detaching keeps the world pose: the parent's scale of 2 moves into the child's own local
    // scale.
    c->transform()->setParent(nullptr);
    near3(c->transform()->position(), {12, 0, 0});
    near3(c->transform()->localScale(), {2, 2, 2});
    EXPECT_EQ(p->transform()->childCount(), 0);
    // The step is not multiplied by the object's own scale: x goes from 12 to 13, not to 14.
    c->transform()->translate({0, 0, 1});  // own space: forward is +x now
    near3(c->transform()->position(), {13, 0, 0});
    c->transform()->translate({0, 0, 1}, Transform::Space::World);
    near3(c->transform()->position(), {13, 0, 1});
    c->transform()->lookAt({13, 0, 10});
    near3(c->transform()->forward(), {0, 0, 1});
    // No cycles.
    c->transform()->setParent(p->transform());
    // Making P a child of its own child is refused and leaves both links as they were.
    p->transform()->setParent(c->transform());
    EXPECT_EQ(p->transform()->parent(), nullptr);
    EXPECT_EQ(p->transform()->find("C"), c->transform());
}

TEST(Transforms, WorldPoseKeptAcrossMovesIsTheOneWorkedAfresh) {
    // A move keeps the world rotations and scales below it; every read matches
    // a hierarchy built afresh in the final pose.
    Engine e;
    Transform* a = e.createObject("A")->transform();
    Transform* b = e.createObject("B", a)->transform();
    Transform* c = e.createObject("C", b)->transform();
    a->setRotation(math::euler(0, 30, 0));
    b->setLocalPosition({1, 2, 3});
    b->setLocalRotation(math::euler(10, 0, 0));
    b->setLocalScale({2, 1, 1});
    c->setLocalPosition({0, 0, 1});
    (void)c->position(), (void)c->rotation(), (void)c->lossyScale(), (void)c->inverseTransformPoint({0, 0, 0});
    // The reads just above have already worked out the world values, so these moves test what is
    // kept and what is renewed. Without those reads, everything would be computed fresh anyway.
    a->setPosition({5, 0, 0});
    b->translate({0, 1, 0});
    Transform* a2 = e.createObject("A2")->transform();
    Transform* b2 = e.createObject("B2", a2)->transform();
    Transform* c2 = e.createObject("C2", b2)->transform();
    a2->setPosition({5, 0, 0});
    a2->setRotation(a->rotation());
    // Copied rather than written out, because the translate ran along b's tilted up axis: y grew
    // by cos 10° and z by sin 10°, giving about (1, 2.98, 3.17).
    b2->setLocalPosition(b->localPosition());
    b2->setLocalRotation(b->localRotation());
    b2->setLocalScale({2, 1, 1});
    c2->setLocalPosition({0, 0, 1});
    near3(c->position(), c2->position(), 0);
    EXPECT_EQ(c->rotation(), c2->rotation());
    near3(c->lossyScale(), c2->lossyScale(), 0);
    near3(c->inverseTransformPoint({1, 1, 1}), c2->inverseTransformPoint({1, 1, 1}), 0);
    near3(b->inverseTransformPoint({1, 1, 1}), b2->inverseTransformPoint({1, 1, 1}), 0);
}

TEST(Transforms, TurnAndAdvanceIsSetRotationThenTranslate) {
    // The same bits as the two calls, for a root and for a child of a turned,
    // scaled parent, with the world caches read before and after.
    Engine e;
    // Twin parents in the same pose give each half of a pair its own hierarchy, so the two ways of
    // moving cannot affect each other.
    Transform* p1 = e.createObject("P1")->transform();
    Transform* p2 = e.createObject("P2")->transform();
    for (Transform* p : {p1, p2}) {
        p->setPosition({3, 1, -2});
        p->setRotation(math::euler(5, 40, 0));
        p->setLocalScale({1, 2, 1});
    }
    Transform* pairs[][2] = {{e.createObject("R1")->transform(), e.createObject("R2")->transform()},
                             {e.createObject("C1", p1)->transform(), e.createObject("C2", p2)->transform()}};
    for (auto& t : pairs) {
        for (Transform* x : t) x->setLocalPosition({1, 0, 2}), x->setLocalRotation(math::euler(0, 10, 0));
        for (int i = 0; i < 3; ++i) {
            const Quat q = math::euler(0.3f * (float)i, 17.f * (float)i, 0);
            const Vec3 d{0, 0, 0.25f + (float)i};
            (void)t[0]->position(), (void)t[1]->rotation(), (void)t[1]->forward();
            const unsigned long long before = t[1]->stamp();
            t[0]->setRotation(q);
            // Must follow the rotation, since the step runs along the axes just set.
            t[0]->translate(d);
            t[1]->turnAndAdvance(q, d);
            // Only a change of the stamp is required, not a particular value or step.
            EXPECT_NE(t[1]->stamp(), before);
            EXPECT_EQ(t[0]->localPosition(), t[1]->localPosition());
            EXPECT_EQ(t[0]->localRotation(), t[1]->localRotation());
            EXPECT_EQ(t[0]->position(), t[1]->position());
            EXPECT_EQ(t[0]->rotation(), t[1]->rotation());
            EXPECT_EQ(t[0]->localToWorldMatrix(), t[1]->localToWorldMatrix());
        }
    }
}

TEST(InputState, KeyEdgesLastOneFrame) {
    Input in;
    // Injected events take effect at the next beginFrame. The down edge is gone one frame later,
    // while the held state stays until a release is injected.
    in.injectKey(key::Space, true);
    in.beginFrame(1.f / 60);
    EXPECT_TRUE(in.getKeyDown("space"));
    EXPECT_TRUE(in.getKey(key::Space));
    in.beginFrame(1.f / 60);
    EXPECT_FALSE(in.getKeyDown("space"));
    EXPECT_TRUE(in.getKey("space"));
    in.injectKey(key::Space, false);
    in.beginFrame(1.f / 60);
    EXPECT_TRUE(in.getKeyUp("space"));
    EXPECT_EQ(keyCode("escape"), 27);
    EXPECT_EQ(keyCode("warp"), -1);
}

TEST(InputState, AxesSmoothAtThreeUnitsPerSecondAndSnapOnReversal) {
    Input in;
    in.injectKey(key::Right, true);
    // 10 frames of 1/60 s at 3 units a second make 0.5.
    for (int i = 0; i < 10; ++i) in.beginFrame(1.f / 60);
    EXPECT_NEAR(in.getAxis("Horizontal"), 0.5f, 1e-4f);
    EXPECT_EQ(in.getAxisRaw("Horizontal"), 1.f);
    // After 30 frames the sum would be 1.5, but the axis stops at exactly 1.
    for (int i = 0; i < 20; ++i) in.beginFrame(1.f / 60);
    EXPECT_EQ(in.getAxis("Horizontal"), 1.f);
    in.injectKey(key::Right, false);
    in.injectKey('a', true);
    // The value drops from 1 to 0 and takes one step of 3/60 the other way, giving -0.05. Without
    // the snap it would read 0.95.
    in.beginFrame(1.f / 60);
    EXPECT_NEAR(in.getAxis("Horizontal"), -0.05f, 1e-4f);  // through zero at once
    // Blocking zeroes the axis at once, without another beginFrame and with the key still held.
    in.setBlocked(true);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.f);
}

TEST(InputState, TouchesMoveThroughTheirPhasesAndDrivePrimaryInTouchMode) {
    Input in;
    in.setTouchMode(true);
    in.injectTouch(0, TouchPhase::Began, {100, 120});
    in.beginFrame(1.f / 60);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    EXPECT_TRUE(in.primaryDown());
    EXPECT_EQ(in.mousePosition(), Vec2(100, 120));
    // With no new event for the finger, Began turns into Stationary by itself.
    in.beginFrame(1.f / 60);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    in.injectTouch(0, TouchPhase::Moved, {110, 125});
    in.beginFrame(1.f / 60);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    // Measured from the previous position: (110, 125) less (100, 120).
    EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(10, 5));
    in.injectTouch(0, TouchPhase::Ended, {110, 125});
    in.beginFrame(1.f / 60);
    ASSERT_EQ(in.touchCount(), 1);  // listed in its end frame
    EXPECT_TRUE(in.primaryUp());
    in.beginFrame(1.f / 60);
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(ClockAndPlatform, PinnedClockAndLinkFilter) {
    Clock c;
    ASSERT_TRUE(c.pin("2026-12-23T10:00:00"));
    EXPECT_EQ(c.dayOfMonth(), 23);
    // 10:00 plus 14 hours is exactly midnight, which already counts as the next day.
    c.advance(14 * 3600.0);
    EXPECT_EQ(c.dayOfMonth(), 24);
    // A well-formed text naming a day that does not exist is rejected.
    EXPECT_FALSE(c.pin("2026-02-30T00:00:00"));
    EXPECT_EQ(c.nowTicks() % Clock::kTicksPerSecond, 0);
    int y, m, d, h, mi, s;
    Clock::civil(Clock::ticksFrom(2024, 2, 29, 23, 59, 58), y, m, d, h, mi, s);
    // Packs the date into one number, 2024 * 10000 + 2 * 100 + 29, so a single comparison covers
    // the leap day.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);

    HeadlessPlatform p;
    EXPECT_TRUE(p.openLink("market://details?id=com.example"));
    EXPECT_TRUE(p.openLink("https://example.org/x"));
    EXPECT_FALSE(p.openLink("file:///etc/passwd"));
    // An accepted scheme is not enough: the line break inside makes the link fail.
    EXPECT_FALSE(p.openLink("https://x\n; rm -rf ~"));
    EXPECT_FALSE(p.openLink("javascript:alert(1)"));
    p.vibrate();
    // Five links and one vibration: refused links are recorded as well, which puts the vibration
    // at index 5.
    ASSERT_EQ(p.calls().size(), 6u);
    EXPECT_EQ(p.calls()[5].call, "vibrate");
}

}  // namespace
