// A level driven by touch alone through `hauler --headless --touch`: the
// start button, the gear to F, the accelerator held by one finger while
// another turns the wheel, the brake before the finish.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/level_autodriver.h"
#include "e2e/touch_driver.h"
#include "support/HeadlessFixture.h"

using json = nlohmann::json;
using namespace touch_e2e;
using testing_support::readText;
using testing_support::runHauler;
using testing_support::tempDir;

TEST(TouchDrive, ALevelDrivenByTouchAloneIsComplete) {
    // Any course that ends driving forward: the driver follows its line.
    const int level = forwardOnlyLevel(2);
    ASSERT_GT(level, 0) << "no course ends driving forward";
    const int truck = 2;
    TouchDrive d = touchDrive(level, truck, 1045 + 300 * 60);
    ASSERT_EQ(d.outcome, "LevelComplete") << "Level" << level << " after " << d.frames << " frames";
    EXPECT_TRUE(d.startTapped);
    EXPECT_TRUE(d.forwardGear);
    EXPECT_GT(d.twoFingerFrames, 60) << "the wheel and the accelerator were never held together";
    EXPECT_GT(d.mostWheel, 30);
    EXPECT_TRUE(d.brakedBeforeFinish);
    std::printf("Level%d by touch: %lld frames, %zu finger events, %d frames wheel and accelerator together, %d braking\n", level,
                d.frames, d.script.size(), d.twoFingerFrames, d.brakeFrames);
    std::fflush(stdout);
    for (const auto& ev : d.script) ASSERT_TRUE(ev.contains("touch")) << ev.dump();

    const std::string dir = tempDir("touch-drive");
    std::ofstream(dir + "/input.json") << d.script.dump();
    auto args = level_e2e::runArgs(level, truck, d.frames + 3, dir, dir + "/input.json");
    args.push_back("--touch");
    std::string err;
    ASSERT_EQ(runHauler(args, &err), 0) << err;
    const json dump = json::parse(readText(dir + "/dump.json"));
    EXPECT_EQ(dump["prefs"].value("GameOver", std::string()), "LevelComplete");
}
