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
// and the wheel, as a player there would: the four courses that end backing
// into a bay, the box trailer, loose cargo and a plain course all finish in
// the band of the keyboard's run. The gear goes N, F by taps, and R for the
// bay.
struct TouchCase { int level, truck; };
void PrintTo(const TouchCase& c, std::ostream* os) { *os << "Level" << c.level << ", truck " << c.truck; }

class CareerTouch : public testing::TestWithParam<TouchCase> {};

TEST_P(CareerTouch, TheAutopilotFinishesByTouchInTheBand) {
    const auto [level, truck] = GetParam();
    const bool bay = level % 5 == 0;
    menu_e2e::HaulerRun r("touch-" + std::to_string(level));
    const json d = r.go({"--touch", "--scene", "Level" + std::to_string(level), "--pref-int",
                         "Level=" + std::to_string(level), "--pref-int", "UnlockedLevel=" + std::to_string(level),
                         "--pref-int", "Truck=" + std::to_string(truck), "--autopilot", "--frames",
                         std::to_string(1045 + (long long)(clockOf(level) * 60) + 120)});
    const json& prefs = d["prefs"];
    ASSERT_EQ(prefs.value("GameOver", std::string()), "LevelComplete") << "Level" << level;
    const int secondsLeft = prefs.value("Time", 0);
    const double left = secondsLeft / clockOf(level);
    std::printf("Level%d by touch: %d s left of %.0f (%.1f %%)\n", level, secondsLeft, clockOf(level), left * 100);
    EXPECT_GE(left, 0.50) << "Level" << level;
    EXPECT_LE(left, 0.65) << "Level" << level;
    // The HUD took the fingers: gear taps, and the pedals pressed and let go.
    EXPECT_GE(r.logFileCount("touchEndFunctions:Gear Button"), bay ? 2 : 1) << "Level" << level;
    EXPECT_GT(r.logFileCount("touchEndFunctions:Race Button"), 0) << "Level" << level;
    EXPECT_GT(r.logFileCount("touchEndFunctions:Break Button"), 0) << "Level" << level;
}

INSTANTIATE_TEST_SUITE_P(Levels, CareerTouch,
                         testing::Values(TouchCase{2, 2}, TouchCase{8, 2}, TouchCase{5, 6}, TouchCase{10, 5},
                                         TouchCase{12, 1}, TouchCase{15, 4}, TouchCase{20, 3}),
                         [](const testing::TestParamInfo<TouchCase>& i) { return "Level" + std::to_string(i.param.level); });

// The fingers are all the autopilot drives with: its recorded run by touch,
// backing into the bay included, replays to the same end without it.
TEST(CareerTouchReplay, TheFingersAloneDriveTheRunAgain) {
    menu_e2e::HaulerRun r("touch-record");
    const std::string rec = r.dir() + "/run.json";
    const json first = r.go({"--touch", "--scene", "Level5", "--pref-int", "Level=5", "--pref-int", "Truck=6",
                             "--autopilot", "--frames", std::to_string(1045 + 300 * 60), "--record", rec});
    ASSERT_EQ(first["prefs"].value("GameOver", std::string()), "LevelComplete");
    const std::string again = testing_support::tempDir("touch-replay");
    std::string err;
    ASSERT_EQ(testing_support::runHauler({"--headless", "--replay", rec, "--dump", again + "/dump.json"}, &err), 0) << err;
    const json second = json::parse(testing_support::readText(again + "/dump.json"));
    EXPECT_EQ(second["prefs"].value("GameOver", std::string()), "LevelComplete");
    EXPECT_EQ(second["prefs"].value("Time", 0), first["prefs"].value("Time", -1));
}

// Under the autopilot's fingers the HUD shows what a player's would: the
// gear on F, the accelerator pressed, the wheel held.
TEST(CareerTouchHud, ShowsTheAutopilotsFingers) {
    menu_e2e::HaulerRun r("touch-hud");
    r.go({"--touch", "--scene", "Level5", "--pref-int", "Level=5", "--pref-int", "Truck=6",
                         "--autopilot", "--frames", std::to_string(1045 + 90)});
    const std::string controls = "Hud Camera/HUD/HUD Controls/Controls/";
    auto sprite = [&](const std::string& button) {
        for (auto& c : r.object(controls + "Right Controls/" + button)["components"])
            if (c["type"] == "SpriteRenderer") return c["fields"].value("sprite", std::string());
        return std::string("<none>");
    };
    EXPECT_EQ(sprite("Gear Button"), "2D/GamePlay/Gear1");
    EXPECT_EQ(sprite("Race Button"), "2D/GamePlay/Race1");
    EXPECT_EQ(sprite("Break Button"), "2D/GamePlay/Break");
    bool wheelHeld = false;
    for (auto& c : r.object(controls + "Steering Wheel")["components"])
        if (c["type"] == "Rotation") wheelHeld = !c["fields"].value("isMouseUp", true);
    EXPECT_TRUE(wheelHeld);
    EXPECT_EQ(r.logFileCount("touchEndFunctions:Gear Button"), 1);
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
