// The skip offer's dialog, the countdown timer, and the HUD operations the
// scene wires up: the outside cameras, the objective banner, the progress bar.
#include <gtest/gtest.h>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "level/HudCameraScript.h"
#include "level/SkipLevelController.h"
#include "level/Timer.h"
#include "support/HeadlessFixture.h"

using namespace eng;
using testing_support::Headless;

// Yes and No are driven through the controller's button methods, without clicks. Yes is checked on
// the stored results in a new engine for each case, No on the dialog and the time scale.
TEST(SkipLevel, YesCountsTheLevelAsPassedWithoutRewardNoLetsTimeRunAgain) {
    // Skipping the newest level unlocks the next one (7 becomes 8), skipping an older one leaves
    // progress alone (12 stays 12), and 20 is the ceiling, so skipping level 20 does not store 21.
    const struct { int level, unlocked, after; } cases[] = {{7, 7, 8}, {7, 12, 12}, {19, 19, 20}, {20, 20, 20}};
    for (auto c : cases) {
        Headless h;
        h->prefs().setInt("Level", c.level);
        h->prefs().setInt("UnlockedLevel", c.unlocked);
        // A nonzero amount is stored first, so that the 0 read after the skip proves it was
        // overwritten.
        h->prefs().setInt("Earning", 150);
        h.load(R"({"objects": [{"name": "Skip", "components": [{"type": "SkipLevelController", "skipLevelDialog": "d"}],
                   "children": [{"name": "Dialog", "id": "d", "active": false}]}]})");
        h.step();
        auto* s = h->find("Skip")->getComponent<SkipLevelController>();
        s->skipLevelButton();
        // Game time stands still while the offer is open; both answers have to start it again.
        EXPECT_FLOAT_EQ(h->timeScale(), 0);
        s->skipLevelDialogYesButton();
        EXPECT_FLOAT_EQ(h->timeScale(), 1);
        EXPECT_EQ(h->prefs().getInt("UnlockedLevel"), c.after) << c.level << "/" << c.unlocked;
        EXPECT_EQ(h->prefs().getInt("Earning"), 0);
        EXPECT_EQ(h->prefs().getInt("Time"), 0);
        EXPECT_EQ(h->prefs().getString("GameOver"), "LevelSkipped");
    }
    Headless h;
    h.load(R"({"objects": [{"name": "Skip", "components": [{"type": "SkipLevelController", "skipLevelDialog": "d"}],
               "children": [{"name": "Dialog", "id": "d", "active": false}]}]})");
    h.step();
    auto* s = h->find("Skip")->getComponent<SkipLevelController>();
    // Starting from 0.1 shows that No sets the scale to 1 and does not bring back the value from
    // before the dialog.
    h->setTimeScale(0.1f);  // the slow-motion view
    s->skipLevelButton();
    EXPECT_TRUE(s->skipLevelDialog->activeSelf());
    s->skipLevelDialogNoButton();
    EXPECT_FLOAT_EQ(h->timeScale(), 1);
    EXPECT_FALSE(s->skipLevelDialog->activeSelf());
    EXPECT_EQ(h->prefs().getString("GameOver"), "");
}

// The first block covers an empty store, the second a stored count of 3 that is followed down to 0
// and one frame beyond.
TEST(Timer, CountsWholeSecondsOfGameTimeIntoTheStoreUntilUsedUp) {
    {
        Headless h;
        h.load(R"({"objects": [{"name": "T", "components": [{"type": "Timer"}]}]})");
        h.step();
        auto* t = h->find("T")->getComponent<Timer>();
        EXPECT_TRUE(t->triger) << "nothing stored: used up at once";
        EXPECT_FLOAT_EQ(t->remaningTime, 70);
        // Two more seconds' worth of frames must not create the key, so an idle timer leaves the
        // store untouched.
        h.step(120);
        EXPECT_FALSE(h->prefs().hasKey("RemaningTime"));
    }
    Headless h;
    // The value has to be stored before the load, because the timer's first frame already reads
    // it.
    h->prefs().setFloat("RemaningTime", 3);
    h.load(R"({"objects": [{"name": "T", "components": [{"type": "Timer"}]}]})");
    h.step();
    auto* t = h->find("T")->getComponent<Timer>();
    // One second is taken off in the very first frame, so 3 reads as 2 before any full second has
    // passed.
    EXPECT_FLOAT_EQ(h->prefs().getFloat("RemaningTime"), 2);
    // Slightly more than a second, so that frame rounding cannot leave the next count just short.
    h.stepSeconds(1.02);
    EXPECT_FLOAT_EQ(h->prefs().getFloat("RemaningTime"), 1);
    int frames = 0;
    // The frame limit ends the loop if the count never reaches 0; the check on the frame count
    // then fails.
    while (h->prefs().getFloat("RemaningTime") > 0 && frames < 120) {
        h.step();
        ++frames;
    }
    // One count lasts about 60 steps; the margin of 2 absorbs the extra 0.02 seconds stepped above
    // and rounding.
    EXPECT_NEAR(frames, 60, 2);
    EXPECT_FALSE(t->triger) << "used up only in the frame after 0 was stored";
    h.step();
    EXPECT_TRUE(t->triger);
    EXPECT_FLOAT_EQ(t->remaningTime, 70);
    t->showCounter();
    // The expected text goes through formatFloat so that its digits match the logged line exactly.
    EXPECT_EQ(h->log().count("Current Timer = " + formatFloat(t->nextUsage)), 1);
}

TEST(HudOperations, OutsideCamerasSwapTheBannerSlidesInAndOutTheProgressBarShows) {
    Headless h;
    // The first camera is active and the second is not, which matches the starting outsideCameraNo
    // of 0 that the first switch relies on.
    h.load(R"({"objects": [
      {"name": "Out", "id": "o0"}, {"name": "Out1", "id": "o1", "active": false},
      {"name": "Banner", "id": "b", "position": [0, 10, 0]},
      {"name": "Progress", "id": "p", "active": false},
      {"name": "Hud Camera", "components": [{"type": "HudCameraScript", "OutSideCamera": "o0", "OutSideCamera1": "o1",
         "objectiveDialog": "b", "progressBar": "p"}]}]})");
    h.step();
    auto* hud = h->find("Hud Camera")->getComponent<HudCameraScript>();
    hud->switchOutsideCameraFunction();
    EXPECT_FALSE(hud->OutSideCamera->activeSelf());
    EXPECT_TRUE(hud->OutSideCamera1->activeSelf());
    EXPECT_EQ(hud->outsideCameraNo, 1);
    hud->switchOutsideCameraFunction();
    EXPECT_TRUE(hud->OutSideCamera->activeSelf());
    EXPECT_EQ(hud->outsideCameraNo, 0);
    // A number outside 0 and 1 must lead back to the first camera instead of leaving both off.
    hud->outsideCameraNo = 4;
    hud->switchOutsideCameraFunction();
    EXPECT_TRUE(hud->OutSideCamera->activeSelf());

    hud->showObjectiveBar();
    // The banner rises from y 10 to 15 in about a second; the extra 0.05 lets the slide finish.
    h.stepSeconds(1.05);
    EXPECT_NEAR(hud->objectiveDialog->transform()->position().y, 15, 0.05f);
    h.stepSeconds(2.1);  // hidden again after a second's wait
    EXPECT_NEAR(hud->objectiveDialog->transform()->position().y, 10, 0.05f);

    hud->showProgressBar();
    EXPECT_TRUE(hud->progressBar->activeSelf());
}
