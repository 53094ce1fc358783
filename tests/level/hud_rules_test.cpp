// The level run: time and lives, the clock, the three ends, the reward
// ladder, lives lost with their pulse, the engine pitch, the truck chosen.
#include <gtest/gtest.h>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"
#include "vehicle/DriveScript.h"

using namespace eng;
using testing_support::Headless;

namespace {

// Six stand-in trucks (controller and engine sound, no physics) and the HUD.
std::string hudScene() {
    // Each truck text ends in a comma, which is valid only because the HUD object always follows.
    // The ids t1 to t6 must match the HUD's fields below.
    std::string trucks;
    for (int i = 1; i <= 6; ++i)
        trucks += R"({"name": "Truck)" + std::to_string(i) + R"(", "id": "t)" + std::to_string(i) +
                  R"(", "tag": "Truck", "components": [{"type": "DriveScript", "Platform": 11},
                      {"type": "AudioSource", "clip": "Sounds/engine_loop", "playOnAwake": false, "loop": true}]},)";
    return R"({"objects": [)" + trucks + R"(
      {"name": "Hud Camera", "tag": "Hud Camera", "components": [{"type": "HudCameraScript",
         "Truck1": "t1", "Truck2": "t2", "Truck3": "t3", "Truck4": "t4", "Truck5": "t5", "Truck6": "t6",
         "timeText": "time", "lifesNumber": "lives", "objectiveText": "objective", "timeBar": "bar"}],
       "children": [
         {"name": "Time", "id": "time", "components": [{"type": "TextMesh"}]},
         {"name": "Lives", "id": "lives", "scale": [0.1, 0.1, 0.1], "components": [{"type": "TextMesh"}]},
         {"name": "Objective", "id": "objective", "components": [{"type": "TextMesh"}]},
         {"name": "Bar", "id": "bar"}]}
    ]})";
}

// Runs one level on that scene. The prefs are written before loading because the HUD reads level
// and truck during set-up, and the single step that follows runs the set-up and already takes one
// frame off the clock.
struct LevelRun {
    Headless h;
    HudCameraScript* hud = nullptr;
    explicit LevelRun(int level, int truck = 1) {
        h->prefs().setInt("Level", level);
        h->prefs().setInt("Truck", truck);
        // The truck opens the clock from "selection", as when driving.
        h->prefs().setInt("selection", 1);
        h.load(hudScene());
        hud = h->find("Hud Camera")->getComponent<HudCameraScript>();
        h.step();
    }
    // Walks the whole object list so that trucks switched off by the set-up are found too. Returns
    // null when there is no such truck.
    GameObject* truck(int n) {
        for (auto& o : h->objects())
            if (o->name == "Truck" + std::to_string(n)) return o.get();
        return nullptr;
    }
    // The child must exist and carry a TextMesh, as nothing is checked on the way.
    std::string text(const char* child) {
        return h->find("Hud Camera")->transform()->find(child)->gameObject()->getComponent<TextMesh>()->text;
    }
    Prefs& prefs() { return h->prefs(); }
};

}  // namespace

TEST(HudRules, TimeAndLivesByLevel) {
    // The time changes between 16 and 17, so both sides of that edge are listed. Only level 0
    // gives more than one life.
    struct { int level; float time; int lives; } cases[] = {
        {0, 300, 10}, {1, 300, 1}, {5, 300, 1}, {16, 300, 1}, {17, 350, 1}, {18, 350, 1}, {20, 350, 1}};
    for (auto c : cases) {
        LevelRun r(c.level);
        EXPECT_FLOAT_EQ(r.hud->totalTime, c.time) << c.level;
        EXPECT_EQ(r.hud->lifes, c.lives) << c.level;
    }
    // Outside 0 to 20 the scene's own values stay.
    for (int level : {21, -1}) {
        Headless h;
        h->prefs().setInt("Level", level);
        // A HUD with no trucks at all: its own mytime of 42 becomes the total time.
        h.load(R"({"objects": [{"name": "Hud Camera", "components": [{"type": "HudCameraScript", "mytime": 42, "lifes": 3}]}]})");
        h.step();
        auto* hud = h->find("Hud Camera")->getComponent<HudCameraScript>();
        EXPECT_FLOAT_EQ(hud->totalTime, 42) << level;
        EXPECT_EQ(hud->lifes, 3) << level;
    }
}

TEST(HudRules, RewardLadder) {
    // A bar above 0.9 earns 150 but gives -1 for the stars, and 0.9 itself is the first value with
    // three. The next rungs end at 0.333 and 0.2 in this table, and at 0 or below nothing is
    // earned.
    struct { float bar; int earning; int stars; } cases[] = {
        {1.0f, 150, -1}, {0.95f, 150, -1}, {0.9f, 150, 3}, {0.667f, 150, 3}, {0.5f, 150, 3},
        {0.333f, 120, 2}, {0.3f, 120, 2}, {0.2f, 90, 1}, {0.001f, 90, 1}, {0.0f, 77, 0}, {-0.5f, 77, 0}};
    for (auto c : cases) {
        // 77 matches no rung, so getting it back shows that the earlier earning was passed through
        // unchanged.
        auto r = HudCameraScript::rewardFor(c.bar, 77);
        EXPECT_EQ(r.earning, c.earning) << c.bar;
        EXPECT_EQ(r.stars, c.stars) << c.bar;
    }
}

TEST(HudRules, SetUpPicksTheTruckStartsItsEngineAndShowsTheTexts) {
    LevelRun r(0, 3);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(r.truck(i)->activeSelf(), i == 3) << i;
    }
    ASSERT_TRUE(r.hud->driveScript);
    EXPECT_EQ(r.hud->driveScript->gameObject()->name, "Truck3");
    EXPECT_EQ(r.hud->driveScript->engineStart, 1);
    auto sources = r.h->find("Truck3")->getComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);  // the engine, then the horn
    // The scene turns playOnAwake off, so the engine can only be playing because the set-up
    // started it.
    EXPECT_TRUE(sources[0]->isPlaying());
    EXPECT_TRUE(sources[1]->loop);
    EXPECT_FALSE(sources[1]->playOnAwake);
    EXPECT_EQ(r.text("Lives"), " x 10");
    EXPECT_EQ(r.text("Objective"), " 300 s");
    EXPECT_EQ(r.prefs().getInt("star"), 0);
    EXPECT_EQ(r.prefs().getInt("cam"), 0);

    // Shown as 299, so the fraction is cut off; rounding would give 300. With "selection" at 0 the
    // clock stands and the step cannot change the value.
    r.hud->mytime = 299.7f;
    r.prefs().setInt("selection", 0);
    r.h.step();
    EXPECT_EQ(r.text("Time"), " 299");
}

TEST(HudRules, ANumberOutsideOneToSixDrivesTheFirstTruckWithAWarning) {
    for (int chosen : {0, 7, -1}) {
        LevelRun r(1, chosen);
        EXPECT_TRUE(r.truck(1)->activeSelf()) << chosen;
        for (int i = 2; i <= 6; ++i) EXPECT_FALSE(r.truck(i)->activeSelf()) << chosen;
        EXPECT_TRUE(r.hud->driveScript) << chosen;
        // The fallback is also written back to the pref, replacing the number that was chosen.
        EXPECT_EQ(r.prefs().getInt("Truck"), 1) << "the controls take the truck that drives";
        EXPECT_EQ(r.h->log().count("Truck " + std::to_string(chosen) + " is not in this scene: truck 1 drives"), 1);
    }
}

TEST(HudRules, ClockStandsWhilePausedAndTheBarRunsAFrameAhead) {
    LevelRun r(1);
    r.prefs().setInt("selection", 0);
    r.h.step(10);
    EXPECT_TRUE(r.hud->isPause);
    // Ten steps with "selection" at 0 must take nothing more off the clock.
    EXPECT_FLOAT_EQ(r.hud->mytime, 300 - r.h->deltaTime());  // the set-up frame ran
    r.hud->mytime = 300;
    r.prefs().setInt("selection", 1);
    r.h.step();
    const float dt = r.h->deltaTime();
    EXPECT_FLOAT_EQ(r.hud->mytime, 300 - dt);
    // The bar is worked out from a time one frame further on. With a frame of 0.02 s the clock
    // reads 299.98, but the bar is 299.96 / 300.
    EXPECT_FLOAT_EQ(r.hud->timeBarValue, (300 - 2 * dt) / 300);
    EXPECT_FLOAT_EQ(r.h->find("Hud Camera")->transform()->find("Bar")->localScale().x, r.hud->timeBarValue);
}

TEST(HudRules, CompletionStoresTheRewardForTheTimeLeft) {
    // 200.4 of 300 seconds is 0.668, which gives three stars, and the time is stored as a whole
    // 200. Exactly 100 is stored as 99 because the frames run first. 285 is 0.95, above the top
    // rung, so "star" keeps the 0 from the set-up.
    struct { float left; int earning; int time; int star; } cases[] = {
        {200.4f, 150, 200, 3}, {100.f, 120, 99, 2}, {60.f, 90, 59, 1}, {285.f, 150, 284, 0}};
    for (auto c : cases) {
        LevelRun r(1);
        r.hud->mytime = c.left;
        // The bar still belongs to the old clock until a frame has run, and the reward depends on
        // the bar.
        r.h.step();  // the ladder sees the bar
        r.hud->statposition = true;
        r.hud->endPosition = true;
        r.h.step();
        EXPECT_EQ(r.prefs().getString("GameOver"), "LevelComplete") << c.left;
        EXPECT_EQ(r.prefs().getInt("Earning"), c.earning) << c.left;
        EXPECT_EQ(r.prefs().getInt("Time"), c.time) << c.left;
        EXPECT_EQ(r.prefs().getInt("star"), c.star) << c.left;
        EXPECT_EQ(r.h->sceneName(), "Game Over") << c.left;
    }
}

TEST(HudRules, TimeUpStoresNothingWon) {
    LevelRun r(1);
    // So little time is left that the next frame ends the run.
    r.hud->mytime = 0.02f;
    r.h.step();
    EXPECT_EQ(r.h->sceneName(), "Game Over");
    EXPECT_EQ(r.prefs().getString("GameOver"), "TimeUp");
    EXPECT_EQ(r.prefs().getInt("Earning"), 0);
    EXPECT_EQ(r.prefs().getInt("Time"), 0);
    EXPECT_EQ(r.prefs().getInt("star"), 0);
}

TEST(HudRules, LastLifeEndsTheRunAsACrash) {
    LevelRun r(1);
    // Set beforehand to show that a crash clears stars stored earlier.
    r.prefs().setInt("star", 3);
    // Level 1 has a single life. The counter drops at once, but the run ends only in the next
    // frame.
    r.hud->consumeLife();
    EXPECT_EQ(r.hud->lifes, 0);
    r.h.step();
    EXPECT_EQ(r.h->sceneName(), "Game Over");
    EXPECT_EQ(r.prefs().getString("GameOver"), "Crash");
    EXPECT_EQ(r.prefs().getInt("Earning"), 0);
    EXPECT_EQ(r.prefs().getInt("star"), 0);
}

TEST(HudRules, ALifeCanBeTakenOnlyAfterTheCounterPulsed) {
    // Level 0 is used for its ten lives, so losing a few does not end the run.
    LevelRun r(0);
    r.hud->consumeLife();
    r.h.stepSeconds(0.5);
    r.hud->consumeLife();  // refused during the pulse
    EXPECT_EQ(r.hud->lifes, 9);
    Transform* counter = r.h->find("Hud Camera")->transform()->find("Lives");
    r.h.stepSeconds(0.75);  // 1.25 s after the first loss
    EXPECT_TRUE(r.hud->consumeLifeFlag);
    // After the pulse the counter must be back at the 0.1 given in the scene.
    EXPECT_NEAR(counter->localScale().x, 0.1f, 1e-4);
    EXPECT_NEAR(counter->localScale().z, 0.1f, 1e-6);  // only x and y pulse
    // The first loss made 9 and the refused one changed nothing, so this gives 8. The truck then
    // has four sources: engine, horn and one for each accepted loss.
    r.hud->consumeLife();
    EXPECT_EQ(r.hud->lifes, 8);
    // Every lost life adds its own sound source to the truck.
    EXPECT_EQ(r.h->find("Truck1")->getComponents<AudioSource>().size(), 4u);
}

TEST(HudRules, EnginePitchFollowsTheAccelerator) {
    LevelRun r(1);
    // The truck has two sources; this returns the first, which is the engine.
    AudioSource* engineSound = r.h->find("Truck1")->getComponent<AudioSource>();
    r.hud->driveScript->raceOn = true;
    r.h.step(10);
    // The pitch starts at 1 and rises by 0.01 a frame, so ten frames give 1.10.
    EXPECT_NEAR(engineSound->pitch, 1.10f, 1e-4);
    // Another 200 frames at that rate would reach 3.1, so staying just above 2 shows the upper
    // limit.
    r.h.step(200);
    EXPECT_GT(engineSound->pitch, 2.0f);
    EXPECT_LT(engineSound->pitch, 2.02f);
    r.hud->driveScript->raceOn = false;
    // Long enough to fall all the way back; the pitch settles just below 1 instead of sinking
    // further.
    r.h.step(300);
    EXPECT_LE(engineSound->pitch, 1.0f);
    EXPECT_GT(engineSound->pitch, 0.985f);
}

TEST(HudRules, GameOverFunctionEndsAsACrashWithoutStars) {
    LevelRun r(1);
    r.prefs().setInt("star", 2);
    // Everything below is read without running a frame, so the call itself must store the result.
    // It leaves "star" at 2, unlike the last lost life above, after which a frame stores 0.
    r.hud->gameOverFunction();
    EXPECT_TRUE(r.hud->gameOver);
    EXPECT_EQ(r.prefs().getString("GameOver"), "Crash");
    EXPECT_EQ(r.prefs().getInt("Earning"), 0);
    EXPECT_EQ(r.prefs().getInt("Time"), 0);
    EXPECT_EQ(r.prefs().getInt("star"), 2);
}
