// The career end to end: the autopilot of `hauler --headless --autopilot`
// drives every level to its finish with the time left in the band of a good
// run; the first obstacle of every level costs its one life.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/level_autodriver.h"
#include "support/HeadlessFixture.h"

using json = nlohmann::json;
using namespace level_e2e;
using testing_support::readText;
using testing_support::runHauler;
using testing_support::tempDir;

namespace {

double clockOf(int level) { return level >= 17 ? 350 : 300; }

class CareerLevel : public testing::TestWithParam<int> {};

// A clean run of the autopilot leaves between half and 65 % of the clock:
// three stars for a good player, two for an average one.
TEST_P(CareerLevel, AutopilotFinishesWithTheTimeLeftInTheBand) {
    const int level = GetParam();
    const std::string dir = tempDir("career-" + std::to_string(level));
    // The intro (5.2 s at a time scale of 0.3), the clock, a little more.
    const long long frames = 1045 + (long long)(clockOf(level) * 60) + 120;
    auto args = runArgs(level, 1 + level % 6, frames, dir);
    args.push_back("--autopilot");
    std::string err;
    ASSERT_EQ(runHauler(args, &err), 0) << err;
    const json d = json::parse(readText(dir + "/dump.json"));
    const json& prefs = d["prefs"];
    ASSERT_EQ(prefs.value("GameOver", std::string()), "LevelComplete") << "Level" << level;
    const double left = prefs.value("Time", 0) / clockOf(level);
    std::printf("Level%d: %d s left of %.0f (%.1f %%)\n", level, prefs.value("Time", 0), clockOf(level), left * 100);
    EXPECT_GE(left, 0.50) << "Level" << level << " is too long for its clock";
    EXPECT_LE(left, 0.65) << "Level" << level << " is too short for its clock";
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

INSTANTIATE_TEST_SUITE_P(Levels, CareerLevel, testing::Range(1, 21),
                         [](const testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

}  // namespace
