// Legacy animation clips, the animator and the message timer, advanced by
// real frames of a headless engine.
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"

using namespace eng;

namespace {

// A power of two, so summed steps land exactly on times such as 0.25, 0.5 and 1 and no test
// depends on rounding.
constexpr double kDt = 0.125;

// Keeps the arguments of "mark" in arrival order and counts "tick", so tests can check order as
// well as number.
class EventLog : public Behaviour {
    HAULER_COMPONENT(EventLog)
public:
    EventLog() {
        onMessageArg("mark", [this](const MsgArg& a) { seen.push_back(msgArgText(a)); });
        onMessage("tick", [this] { ++ticks; });
    }
    std::vector<std::string> seen;
    int ticks = 0;
};

AnimationCurve curve(std::string path, std::string property, std::vector<Keyframe> keys) {
    AnimationCurve c;
    c.path = std::move(path);
    c.property = std::move(property);
    c.keys = std::move(keys);
    return c;
}

class AnimationTest : public ::testing::Test {
protected:
    Engine e;
    GameObject* root = e.createObject("Dialog");
    // Rounds to whole frames: 0.875 s is 7 steps, and the added 0.5 keeps a quotient just under 7
    // from losing one.
    void run(double seconds) {
        for (int i = 0, n = (int)(seconds / kDt + 0.5); i < n; ++i) e.frame(kDt);
    }
};

}  // namespace

TEST(AnimationCurve, InterpolatesClampsAndHolds) {
    AnimationCurve c = curve("", "localPosition.x", {{0, 0}, {1, 10}, {2, 4}});
    // Pairs of time and expected value. Times outside the keys take the nearest key's value; 1.5
    // lies halfway from 10 to 4, so 7.
    const float at[][2] = {{-1, 0}, {0, 0}, {0.5f, 5}, {1, 10}, {1.5f, 7}, {2, 4}, {9, 4}};
    for (const auto& p : at) EXPECT_FLOAT_EQ(c.evaluate(p[0]), p[1]) << "t=" << p[0];
    // A stepped curve holds the earlier key until the next is reached: still 0 at 0.99, still 10
    // at 1.5.
    c.step = true;
    EXPECT_FLOAT_EQ(c.evaluate(0.99f), 0);
    EXPECT_FLOAT_EQ(c.evaluate(1.5f), 10);
    EXPECT_EQ(AnimationCurve{}.evaluate(1), 0);  // no keys
}

TEST_F(AnimationTest, PlaysAClipByNameOnTheObjectAndItsChildren) {
    GameObject* panel = e.createObject("Panel", root->transform());
    GameObject* icon = e.createObject("Icon", panel->transform());
    // Starts inactive, so the clip has to find it by path while it is off and then switch it on.
    icon->setActive(false);
    auto* sprite = panel->addComponent<SpriteRenderer>();
    auto* mesh = root->addComponent<MeshRenderer>();

    AnimationClip clip;
    clip.name = "Dialog up";
    clip.length = 1;
    // Paths are relative to the object that holds the Animation, and an empty path is that object
    // itself.
    clip.curves = {
        curve("Panel", "localPosition.y", {{0, -6}, {1, 0}}),
        curve("Panel", "localEuler.z", {{0, 0}, {1, 90}}),
        curve("", "localScale.x", {{0, 1}, {1, 3}}),
        curve("Panel", "color.a", {{0, 1}, {1, 0}}),
        curve("", "color.g", {{0, 0}, {1, 1}}),
        curve("Panel/Icon", "active", {{0, 0}, {0.5f, 1}}),
        curve("Missing/Child", "localPosition.x", {{0, 5}}),  // keys nothing, harms nothing
        curve("", "noSuchProperty", {{0, 5}}),
    };
    auto* anim = root->addComponent<Animation>();
    anim->clips = {clip};
    // An unknown name returns false and starts nothing.
    EXPECT_FALSE(anim->play("Dialog down"));
    EXPECT_FALSE(anim->isPlaying());
    ASSERT_TRUE(anim->play("Dialog up"));
    EXPECT_TRUE(anim->isPlaying("Dialog up"));

    // Halfway between the "active" keys a straight blend would read 0.5; the icon must stay off
    // until the key at 0.5 is reached.
    run(0.25);
    EXPECT_FALSE(icon->activeSelf());
    run(0.25);
    // At 0.5 of 1 s each blended curve is at its midpoint: -6 to 0 gives -3, 0 to 90 gives 45, 1
    // to 3 gives 2.
    EXPECT_FLOAT_EQ(panel->transform()->localPosition().y, -3);
    EXPECT_NEAR(panel->transform()->localEulerAngles().z, 45, 1e-3);
    EXPECT_FLOAT_EQ(root->transform()->localScale().x, 2);
    EXPECT_EQ(root->transform()->localScale().y, 1);  // unkeyed
    EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);
    EXPECT_FLOAT_EQ(mesh->materials[0].color.g, 0.5f);
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_EQ(anim->currentClip(), "Dialog up");

    run(0.75);  // a clip played once holds its last pose and stops
    EXPECT_FLOAT_EQ(panel->transform()->localPosition().y, 0);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(anim->currentClip(), "");
}

TEST_F(AnimationTest, EventsFireOnceEachAsTheClipPassesThem) {
    auto* log = root->addComponent<EventLog>();
    AnimationClip clip;
    clip.name = "Blink";
    clip.length = 1;
    clip.wrap = AnimationClip::Wrap::Loop;
    // The event at 0.25 is listed last on purpose of time order: firing follows the clock, not the
    // list.
    clip.events = {{0, "mark", "start"}, {0.5f, "mark", "half"}, {1, "mark", "end"}, {0.25f, "nobody", ""}};
    auto* anim = root->addComponent<Animation>();
    anim->clips = {clip};
    anim->play("Blink");
    e.frame(kDt);
    EXPECT_EQ(log->seen, (std::vector<std::string>{"start"}));
    // Reaching the length fires the end of this pass and the start of the next in one frame, in
    // that order.
    run(0.875);  // to exactly 1.0
    EXPECT_EQ(log->seen, (std::vector<std::string>{"start", "half", "end", "start"}));
    run(1);
    // The second pass adds "half", "end" and "start" to the four already seen.
    EXPECT_EQ(log->seen.size(), 7u);
    int warnings = 0;  // an event nobody handles only warns
    for (const auto& l : e.log().entries()) warnings += l.text.find("\"nobody\"") != std::string::npos;
    // One for each pass, at 0.25 and 1.25.
    EXPECT_EQ(warnings, 2);

    // A stopped clip fires nothing.
    anim->stop();
    run(1);
    EXPECT_EQ(log->seen.size(), 7u);
}

TEST_F(AnimationTest, PlayAutomaticallyStartsTheDefaultClip) {
    GameObject* obj = e.createObject("Bar");
    // Inactive while the clips are filled in, so activation is what starts the default one.
    obj->setActive(false);
    auto* anim = obj->addComponent<Animation>();
    AnimationClip a, b;
    a.name = "Hidden";
    b.name = "ShowProgress";
    b.curves = {curve("", "localScale.x", {{0, 0}, {1, 1}})};
    anim->clips = {a, b};
    anim->defaultClip = "ShowProgress";
    anim->playAutomatically = true;
    obj->setActive(true);
    EXPECT_TRUE(anim->isPlaying("ShowProgress"));
    run(0.5);
    EXPECT_FLOAT_EQ(obj->transform()->localScale().x, 0.5f);
    obj->setActive(false);  // inactive: the clip waits
    run(0.5);
    obj->setActive(true);
    // One step on from 0.5 gives 0.625; a clip restarted by the activation would read 0.125.
    e.frame(kDt);
    EXPECT_FLOAT_EQ(obj->transform()->localScale().x, 0.625f);
}

TEST_F(AnimationTest, AnimatorBoolParametersChooseTheState) {
    auto* animator = root->addComponent<Animator>();
    AnimatorState up, down;
    up.name = "Up";
    up.clip.length = 0.5f;
    up.clip.curves = {curve("", "localPosition.y", {{0, 0}, {0.5f, 2}})};
    down.name = "Down";
    // `up` names no parameter and so serves as the default; `down` wins while its parameter is
    // true, although it is listed second.
    down.parameter = "IsDialogDown";
    down.clip.length = 0.5f;
    down.clip.curves = {curve("", "localPosition.y", {{0, -2}, {0.5f, -6}})};
    animator->states = {up, down};
    animator->parameters = {{"IsDialogDown", false}};
    EXPECT_EQ(animator->currentState(), "Up");

    run(1);  // the default state plays and holds its end
    EXPECT_FLOAT_EQ(root->transform()->localPosition().y, 2);
    animator->setBool("IsDialogDown", true);
    EXPECT_TRUE(animator->getBool("IsDialogDown"));
    e.frame(kDt);
    EXPECT_EQ(animator->currentState(), "Down");
    // One step into Down is a quarter of its 0.5 s: -2 - 4 * 0.25 = -3.
    EXPECT_FLOAT_EQ(root->transform()->localPosition().y, -3);  // the new state starts over
    animator->setBool("IsDialogDown", false);
    e.frame(kDt);
    EXPECT_EQ(animator->currentState(), "Up");
    // A parameter that was never declared reads as false.
    EXPECT_FALSE(animator->getBool("NeverSet"));
}

TEST_F(AnimationTest, MessageTimerCallsAfterItsDelayThenEveryInterval) {
    auto* log = root->addComponent<EventLog>();
    auto* timer = root->addComponent<MessageTimer>();
    timer->message = "tick";
    timer->interval = 0.5f;
    timer->delay = 0.25f;
    // Called by hand because the fields above were set after the component was added.
    timer->onEnable();  // delay counted from now
    run(0.125);
    EXPECT_EQ(log->ticks, 0);
    run(0.125);
    EXPECT_EQ(log->ticks, 1);  // at 0.25
    run(1);
    EXPECT_EQ(log->ticks, 3);  // 0.75, 1.25
    // Frames still run at scale 0, but no game time passes, so the interval never fills.
    e.setTimeScale(0);
    run(2);
    EXPECT_EQ(log->ticks, 3);  // game time
    e.setTimeScale(1);
}
