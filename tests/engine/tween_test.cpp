// The tween service, driven through real frames of a headless engine.
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Tween.h"

using namespace eng;

namespace {

constexpr double kDt = 0.125;  // exact in binary, so positions compare exactly

class Receiver : public Behaviour {
    HAULER_COMPONENT(Receiver)
public:
    Receiver() {
        onMessageArg("done", [this](const MsgArg& a) { ++calls; lastArg = msgArgText(a); });
    }
    int calls = 0;
    std::string lastArg;
};

class TweenTest : public ::testing::Test {
protected:
    Engine e;
    GameObject* box = e.createObject("Box");
    void run(double seconds) {
        for (int i = 0, n = (int)(seconds / kDt + 0.5); i < n; ++i) e.frame(kDt);
    }
    static TweenParams linear(float time, float delay = 0) {
        TweenParams p;
        p.time = time;
        p.delay = delay;
        p.ease = Ease::Linear;
        return p;
    }
};

}  // namespace

TEST(Ease, NamesEndpointsAndOvershoot) {
    struct Case { const char* name; Ease ease; float mid; };
    const Case cases[] = {
        {"linear", Ease::Linear, 0.5f},          {"easeInQuad", Ease::InQuad, 0.25f},
        {"easeOutQuad", Ease::OutQuad, 0.75f},   {"easeInOutQuad", Ease::InOutQuad, 0.5f},
        {"easeInCubic", Ease::InCubic, 0.125f},  {"ease-out-cubic", Ease::OutCubic, 0.875f},
        {"easeInOutCubic", Ease::InOutCubic, 0.5f}, {"easeInSine", Ease::InSine, 1 - std::sqrt(0.5f)},
        {"easeOutSine", Ease::OutSine, std::sqrt(0.5f)}, {"easeInOutSine", Ease::InOutSine, 0.5f},
        {"easeInBack", Ease::InBack, -0.0876975f}, {"ease-out-back", Ease::OutBack, 1.0876975f},
        {"EaseInOutBack", Ease::InOutBack, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ease got = Ease::Linear;
        ASSERT_TRUE(easeFromName(c.name, got));
        EXPECT_EQ(got, c.ease);
        EXPECT_NEAR(easeValue(c.ease, 0), 0, 1e-6);
        EXPECT_NEAR(easeValue(c.ease, 1), 1, 1e-6);
        EXPECT_NEAR(easeValue(c.ease, 0.5f), c.mid, 1e-5);
    }
    Ease e;
    EXPECT_FALSE(easeFromName("easeOutBounce", e));
    EXPECT_FALSE(easeFromName("", e));
    // Back curves leave the range on their way: out-back passes its target, in-back backs off first.
    float maxOut = 0, minIn = 0;
    for (int i = 1; i < 100; ++i) {
        maxOut = std::max(maxOut, easeValue(Ease::OutBack, i / 100.f));
        minIn = std::min(minIn, easeValue(Ease::InBack, i / 100.f));
    }
    EXPECT_GT(maxOut, 1.09f);
    EXPECT_LT(minIn, -0.09f);
}

TEST_F(TweenTest, StartValueIsTakenWhenTheDelayEnds) {
    e.tweens().move(box, {10, 0, 0}, linear(1, 0.5f));
    run(0.25);
    EXPECT_EQ(box->transform()->position().x, 0);  // still waiting
    box->transform()->setPosition({2, 3, 0});      // moved during the delay
    run(0.25 + 0.5);
    EXPECT_FLOAT_EQ(box->transform()->position().x, 6);  // halfway from 2, not from 0
    EXPECT_EQ(e.tweens().count(box), 1);
    run(0.5);
    EXPECT_FLOAT_EQ(box->transform()->position().x, 10);
    EXPECT_EQ(box->transform()->position().y, 0);  // all axes chosen: y goes to 0 too
    EXPECT_EQ(e.tweens().count(box), 0);
}

TEST_F(TweenTest, BeginningStopsRunningTweensOfTheSameKindOnly) {
    // A pulse: two scale steps queued at once with delays, the second taking over
    // from the first; a move on the same object is left alone.
    TweenParams xy = linear(0.5f);
    xy.z = false;
    e.tweens().scale(box, {2, 2, 2}, xy);
    TweenParams second = xy;
    second.delay = 0.25f;
    second.onComplete = "done";
    auto* rx = box->addComponent<Receiver>();
    e.tweens().scale(box, {0.5f, 0.5f, 0.5f}, second);
    e.tweens().move(box, {0, 4, 0}, linear(1));
    run(0.125);
    EXPECT_FLOAT_EQ(box->transform()->localScale().x, 1.25f);
    EXPECT_EQ(e.tweens().count(box), 3);  // the delayed one waits; it does not stop the first yet
    run(0.125);  // the second begins at 1.5 and stops the first
    EXPECT_EQ(e.tweens().count(box), 2);
    EXPECT_FLOAT_EQ(box->transform()->localScale().x, 1.5f);
    run(0.5);
    EXPECT_FLOAT_EQ(box->transform()->localScale().x, 0.5f);
    EXPECT_FLOAT_EQ(box->transform()->localScale().y, 0.5f);
    EXPECT_EQ(box->transform()->localScale().z, 1);  // not a chosen axis
    EXPECT_EQ(rx->calls, 1);
    EXPECT_FLOAT_EQ(box->transform()->position().y, 3);  // the move kept running
}

TEST_F(TweenTest, LoopModes) {
    GameObject* other = e.createObject("Other");
    TweenParams ping = linear(1);
    ping.loop = LoopMode::PingPong;
    TweenParams loop = linear(1);
    loop.loop = LoopMode::Loop;
    e.tweens().move(box, {4, 0, 0}, ping);
    e.tweens().move(other, {4, 0, 0}, loop);
    const float pingAt[] = {2, 4, 2, 0, 2, 4};
    const float loopAt[] = {2, 0, 2, 0, 2, 0};
    for (int i = 0; i < 6; ++i) {
        run(0.5);
        EXPECT_FLOAT_EQ(box->transform()->position().x, pingAt[i]) << "ping-pong at " << (i + 1) * 0.5;
        EXPECT_FLOAT_EQ(other->transform()->position().x, loopAt[i]) << "loop at " << (i + 1) * 0.5;
    }
    EXPECT_EQ(e.tweens().count(), 2);  // neither ever ends
}

TEST_F(TweenTest, LocalAndWorldSpaceWithChosenAxes) {
    GameObject* parent = e.createObject("Parent");
    parent->transform()->setPosition({10, 0, 0});
    GameObject* child = e.createObject("Child", parent->transform());
    child->transform()->setLocalPosition({1, 1, 1});
    box->transform()->setPosition({1, 2, 3});

    TweenParams localX = linear(0.5f);
    localX.local = true;
    localX.y = localX.z = false;
    e.tweens().move(child, {5, 9, 9}, localX);
    TweenParams worldY = linear(0.5f);
    worldY.x = worldY.z = false;
    e.tweens().move(box, {9, 7, 9}, worldY);
    run(0.25);
    EXPECT_FLOAT_EQ(child->transform()->localPosition().x, 3);  // from local 1, not world 11
    run(0.25);
    EXPECT_EQ(child->transform()->localPosition(), Vec3(5, 1, 1));
    EXPECT_FLOAT_EQ(child->transform()->position().x, 15);
    EXPECT_EQ(box->transform()->position(), Vec3(1, 7, 3));

    // World space on a child: the target is a world position.
    TweenParams world = linear(0.5f);
    e.tweens().move(child, {0, 0, 0}, world);
    run(0.5);
    EXPECT_NEAR(glm::length(child->transform()->position()), 0, 1e-5);
    EXPECT_NEAR(child->transform()->localPosition().x, -10, 1e-5);
}

TEST_F(TweenTest, RotateTurnsTheShortWay) {
    box->transform()->setEulerAngles({0, 350, 0});
    TweenParams p = linear(1);
    e.tweens().rotate(box, {0, 30, 0}, p);
    auto yaw = [&] { return box->transform()->eulerAngles().y; };
    run(0.25);
    EXPECT_NEAR(math::deltaAngle(yaw(), 0), 0, 1e-3);  // through 0, not back through 180
    run(0.75);
    EXPECT_NEAR(math::deltaAngle(yaw(), 30), 0, 1e-3);
    e.tweens().rotateBy(box, {0, 360, 0}, p);
    run(0.5);
    EXPECT_NEAR(math::deltaAngle(yaw(), 210), 0, 1e-3);
}

TEST_F(TweenTest, CompletionCallGoesToTheTargetAndIsSkippedWhenItIsGone) {
    auto* own = box->addComponent<Receiver>();
    GameObject* listener = e.createObject("Listener");
    auto* other = listener->addComponent<Receiver>();
    GameObject* doomed = e.createObject("Doomed");
    auto* gone = doomed->addComponent<Receiver>();
    auto keepGone = gone->sharedSelf();  // read after its object is destroyed

    TweenParams p = linear(0.25f);
    p.onComplete = "done";
    p.onCompleteArg = std::string("left");
    e.tweens().move(box, {1, 0, 0}, p);  // default receiver: the tweened object
    TweenParams q = p;
    q.completeTarget = listener;
    e.tweens().scale(box, {2, 2, 2}, q);
    TweenParams r = p;
    r.completeTarget = doomed;
    e.tweens().rotate(box, {0, 90, 0}, r);
    e.destroy(doomed);
    run(0.5);
    EXPECT_EQ(own->calls, 1);
    EXPECT_EQ(own->lastArg, "left");
    EXPECT_EQ(other->calls, 1);
    EXPECT_EQ(gone->calls, 0);
    EXPECT_EQ(e.tweens().count(), 0);
}

TEST_F(TweenTest, InactiveObjectsWaitAndDestroyedOnesVanish) {
    GameObject* doomed = e.createObject("Doomed");
    e.tweens().move(box, {4, 0, 0}, linear(1));
    e.tweens().move(doomed, {4, 0, 0}, linear(1));
    run(0.25);
    box->setActive(false);
    e.destroy(doomed);
    run(0.5);
    EXPECT_EQ(e.tweens().count(), 1);
    EXPECT_FLOAT_EQ(box->transform()->position().x, 1);  // frozen while inactive
    box->setActive(true);
    run(0.25);
    EXPECT_FLOAT_EQ(box->transform()->position().x, 2);  // resumes where it stood
    // Game time: nothing moves at time scale 0.
    e.setTimeScale(0);
    run(1);
    EXPECT_FLOAT_EQ(box->transform()->position().x, 2);
    e.setTimeScale(1);
}
