// Every screen of the game against its committed reference picture: the real
// binary renders it headless at fixed inputs under the offscreen driver, the
// picture is shrunk to a quarter and compared within a perceptual tolerance.
#include <gtest/gtest.h>

#include <fstream>

#include "support/HeadlessFixture.h"
#include "support/ReferencePictures.h"

using namespace testing_support;

namespace {

struct Screen {
    const char* name;                 // reference picture name
    std::vector<std::string> args;    // scene, prefs, settings
    int frames;
    const char* input;                // input script (JSON array), or nullptr
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// Rendered at 1280x720 and stored at a quarter of that: big enough to see a button,
// small enough to keep the repository light.
constexpr int kShrink = 4;

const Screen kScreens[] = {
    {"splash", {"--scene", "Splash"}, 30, nullptr},
    {"main-menu", {"--scene", "Main Menu"}, 90, nullptr},
    {"garage", {"--scene", "Truck Selection"}, 90, nullptr},
    {"level-selection", {"--scene", "Level Selection", "--pref-int", "UnlockedLevel=3"}, 90, nullptr},
    {"level-intro", {"--scene", "Level1", "--pref-int", "Level=1"}, 60, nullptr},
    {"results-complete",
     {"--scene", "Game Over", "--pref-int", "Level=1", "--pref-string", "GameOver=LevelComplete", "--pref-int",
      "Earning=150", "--pref-float", "RemaningTime=200"},
     120, nullptr},
};

std::string renderScreen(const Screen& s, const std::string& dir) {
    std::vector<std::string> args = {"--headless", "--data-dir", dir, "--seed", "1", "--now", "2026-12-23T10:00:00",
                                     "--frames", std::to_string(s.frames), "--screen", "1280x720",
                                     "--screenshot", dir + "/shot.png"};
    args.insert(args.end(), s.args.begin(), s.args.end());
    if (s.input) {
        std::ofstream(dir + "/input.json") << s.input;
        args.push_back("--input");
        args.push_back(dir + "/input.json");
    }
    std::string err;
    int rc = runHauler(args, &err);
    EXPECT_EQ(rc, 0) << err;
    return dir + "/shot.png";
}

class Screens : public ::testing::TestWithParam<Screen> {};

TEST_P(Screens, LookLikeTheirReference) {
    const Screen& s = GetParam();
    Image probe;
    if (!updatingReferences() && !loadPng(referencePicturePath(s.name), probe))
        GTEST_SKIP() << "no reference picture yet for " << s.name;
    std::string dir = tempDir(std::string("screen-") + s.name);
    Image shot;
    std::string err;
    ASSERT_TRUE(loadPng(renderScreen(s, dir), shot, &err)) << err;
    EXPECT_TRUE(matchesReference(s.name, shrink(shot, kShrink)));
}

INSTANTIATE_TEST_SUITE_P(Game, Screens, ::testing::ValuesIn(kScreens), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

}  // namespace
