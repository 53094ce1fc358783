// The career end to end: the autopilot of `hauler --headless --autopilot`
// drives every level to its finish with the time left in the band of a good
// run; the first obstacle of every level costs its one life.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/HaulerRun.h"
#include "e2e/level_autodriver.h"
#include "support/HeadlessFixture.h"

using json = nlohmann::json;
using namespace level_e2e;

namespace {

double clockOf(int level) { return level >= 17 ? 350 : 300; }
constexpr int kNext[] = {892, 74};  // the results screen's next button

class CareerLevel : public testing::TestWithParam<int> {};

// A clean run of the autopilot leaves between half and 65 % of the clock:
// three stars for a good player, two for an average one. The results screen
// then opens the next level, and its next button starts it (not after 20).
TEST_P(CareerLevel, AutopilotFinishesInTheBandAndTheNextLevelOpens) {
    const int level = GetParam();
    // The intro (5.2 s at a time scale of 0.3), the clock, a little more;
    // the results screen is up long before the click on next.
    const long long frames = 1045 + (long long)(clockOf(level) * 60) + 120;
    menu_e2e::HaulerRun r("career-" + std::to_string(level));
    const json d = r.go({"--scene", "Level" + std::to_string(level), "--pref-int", "Level=" + std::to_string(level),
                         "--pref-int", "UnlockedLevel=" + std::to_string(level), "--pref-int",
                         "Truck=" + std::to_string(1 + level % 6), "--autopilot", "--frames", std::to_string(frames)},
                        menu_e2e::clicks({{(int)frames - 20, kNext[0], kNext[1]}}));
    const json& prefs = d["prefs"];
    ASSERT_EQ(prefs.value("GameOver", std::string()), "LevelComplete") << "Level" << level;
    const int secondsLeft = prefs.value("Time", 0);
    const double left = secondsLeft / clockOf(level);
    std::printf("Level%d: %d s left of %.0f (%.1f %%)\n", level, secondsLeft, clockOf(level), left * 100);
    EXPECT_GE(left, 0.50) << "Level" << level << " is too long for its clock";
    EXPECT_LE(left, 0.65) << "Level" << level << " is too short for its clock";
    EXPECT_EQ(prefs.value("Earning", 0), 150);
    EXPECT_EQ(prefs.value("BestStars" + std::to_string(level), 0), 3);
    EXPECT_EQ(prefs.value("UnlockedLevel", 0), level + 1);
    if (level < 20) {
        EXPECT_EQ(prefs.value("Level", 0), level + 1);
        EXPECT_EQ(d["scene"], "Level" + std::to_string(level + 1));
    } else {
        EXPECT_EQ(prefs.value("Level", 0), 20);
        EXPECT_EQ(d["scene"], "Game Over");
        EXPECT_FALSE(r.active("Menu/Next Button"));
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CareerLevel, testing::Range(1, 21),
                         [](const testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

// In phone mode the autopilot drives with fingers on the gear, the pedals
// and the wheel, as a player there would.
TEST(CareerTouch, TheAutopilotFinishesByTouch) {
    for (int level : {2, 8}) {
        menu_e2e::HaulerRun r("touch-" + std::to_string(level));
        const json d = r.go({"--touch", "--scene", "Level" + std::to_string(level), "--pref-int",
                             "Level=" + std::to_string(level), "--pref-int", "Truck=2", "--autopilot", "--frames",
                             std::to_string(1045 + 300 * 60)});
        EXPECT_EQ(d["prefs"].value("GameOver", std::string()), "LevelComplete") << "Level" << level;
        EXPECT_GE(d["prefs"].value("Time", 0), 150) << "Level" << level;
    }
}

// Every level's first obstacle is a real one: driving into it costs the one
// life, and the run ends as a crash.
TEST(CareerObstacles, TheFirstObstacleOfEachLevelCostsItsLife) {
    for (int level = 1; level <= 20; ++level) {
        DriveOptions o;
        o.level = level;
        o.truck = 1 + level % 6;
        o.line = lineIntoFirstObstacle(level);
        o.maxFrames = 1045 + 60 * 120;
        DriveResult r = drive(o);
        EXPECT_GT(r.firstHitFrame, 0) << "Level" << level << ": no obstacle hit";
        EXPECT_EQ(r.outcome, "Crash") << "Level" << level;
    }
}

// A trailer level's loose cargo thrown off on purpose, by a full turn at
// speed, ends the run as a crash without any obstacle touched.
TEST(CareerCargo, CargoThrownOffInATurnAtSpeedEndsAsACrash) {
    DriveOptions o;
    o.level = 19;  // a flatbed with a full load
    o.truck = 6;
    o.turnRight = true;
    o.turnAt = o.startFrame + 60 * 8;  // at speed on the first street
    o.maxFrames = o.startFrame + 60 * 30;
    DriveResult r = drive(o);
    EXPECT_LT(r.firstHitFrame, 0) << "an obstacle was hit at frame " << r.firstHitFrame;
    EXPECT_EQ(r.outcome, "Crash");
    std::printf("cargo crash after %.1f s\n", (r.endFrame - o.startFrame) / 60.0);
}

// The level tiles show the best stars earned on each level, and a damaged
// value shows none.
TEST(CareerTiles, ShowTheBestStarsOfEachLevel) {
    menu_e2e::HaulerRun r("tiles");
    // The right arrow turns to the second page, whose tiles set up as it opens.
    r.go({"--scene", "Level Selection", "--pref-int", "UnlockedLevel=21", "--pref-int", "BestStars1=3", "--pref-int",
          "BestStars2=1", "--pref-int", "BestStars12=2", "--pref-int", "BestStars20=7", "--frames", "20"},
         menu_e2e::clicks({{5, 1205, 350}}));
    struct Case { int level, stars; };
    for (const Case& c : {Case{1, 3}, Case{2, 1}, Case{3, 0}, Case{12, 2}, Case{20, 0}}) {
        const std::string tile = std::string("Menu/Page ") + (c.level <= 10 ? "1" : "2") + "/Level " + std::to_string(c.level);
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(r.object(tile + "/Stars/Star " + std::to_string(k)).value("active", false), k <= c.stars)
                << "Level " << c.level << " star " << k;
    }
}

}  // namespace
