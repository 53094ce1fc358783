// Every screen of the game against its committed reference picture: the real
// binary renders it headless at fixed inputs under the offscreen driver, the
// picture is shrunk to a quarter and compared within a perceptual tolerance.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/HeadlessFixture.h"
#include "support/ReferencePictures.h"

using namespace testing_support;

namespace {

struct Screen {
    const char* name;                 // reference picture name
    std::vector<std::string> args;    // scene, prefs, settings
    int frames;
    std::string input;                // input script events (inside a JSON array), or ""
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// Rendered at 1280x720 and stored at a quarter of that: big enough to see a button,
// small enough to keep the repository light.
constexpr int kShrink = 4;

// Clicks of the primary pointer (pointer coordinates, origin bottom-left),
// pressed for two frames.
std::string click(int frame, int x, int y) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  R"({"frame": %d, "mouse": [%d, %d]}, {"frame": %d, "mouse": [%d, %d], "button": 0, "down": true},)"
                  R"( {"frame": %d, "mouse": [%d, %d], "button": 0, "down": false})",
                  frame, x, y, frame + 1, x, y, frame + 3, x, y);
    return buf;
}
std::string key(int frame, const char* name) {
    return std::string(R"({"frame": )") + std::to_string(frame) + R"(, "key": ")" + name + R"(", "down": true}, {"frame": )" +
           std::to_string(frame + 2) + R"(, "key": ")" + name + R"(", "down": false})";
}

const std::vector<std::string> kLevel1 = {"--scene", "Level1", "--pref-int", "Level=1", "--pref-int", "Truck=1"};
std::vector<std::string> with(std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Rated already: the rate-us dialog stays away (it has a picture of its own).
const std::vector<std::string> kResults = {"--scene", "Game Over", "--pref-int", "Level=1", "--pref-int", "RateUs=1"};

// The intro ends after about 1040 frames; the driving tips wait for a tap.
const std::string kTapTips = click(1080, 640, 300);

const Screen kScreens[] = {
    {"splash", {"--scene", "Splash"}, 30, ""},
    {"main-menu", {"--scene", "Main Menu"}, 90, ""},
    {"main-menu-focus", {"--scene", "Main Menu"}, 90, key(70, "right")},
    {"main-menu-exit-dialog", {"--scene", "Main Menu"}, 150, key(60, "escape")},
    {"garage", {"--scene", "Truck Selection"}, 90, ""},
    {"garage-free-cash-dialog", {"--scene", "Truck Selection"}, 150, click(60, 1115, 592)},
    {"garage-buy-dialog", {"--scene", "Truck Selection"}, 200, click(60, 1183, 402) + ", " + click(110, 640, 78)},
    {"garage-vehicle-selection", {"--scene", "Truck Selection", "--set", "layout=vehicle-selection"}, 90, ""},
    {"garage-vehicle-controller", {"--scene", "Truck Selection", "--set", "layout=vehicle-controller"}, 90, ""},
    {"garage-free-cash-timer", {"--scene", "Truck Selection", "--set", "layout=free-cash-timer"}, 90, ""},
    {"mode-selection", {"--scene", "Mode Selection"}, 90, ""},
    {"level-selection", {"--scene", "Level Selection", "--pref-int", "UnlockedLevel=3"}, 90, ""},
    {"level-selection-locked-dialog", {"--scene", "Level Selection", "--pref-int", "UnlockedLevel=3"}, 150,
     click(60, 850, 458)},
    {"level-selection-strip", {"--scene", "Level Selection", "--pref-int", "UnlockedLevel=3", "--set", "layout=level-strip"},
     90, ""},
    {"level-intro", kLevel1, 60, ""},
    {"level-tips", kLevel1, 1100, ""},
    {"driving", kLevel1, 1150, kTapTips},
    {"pause", kLevel1, 1200, kTapTips + ", " + click(1120, 1230, 672)},
    {"skip-dialog", kLevel1, 1300, kTapTips + ", " + click(1160, 1048, 560)},
    {"results-complete",
     with(kResults, {"--pref-string", "GameOver=LevelComplete", "--pref-int", "Earning=150", "--pref-int", "Time=200"}), 150,
     ""},
    {"results-rate-dialog",
     {"--scene", "Game Over", "--pref-int", "Level=1", "--pref-string", "GameOver=LevelComplete", "--pref-int",
      "Earning=150", "--pref-int", "Time=200"},
     150, ""},
    {"results-time-up", with(kResults, {"--pref-string", "GameOver=TimeUp"}), 150, ""},
    {"results-crash", with(kResults, {"--pref-string", "GameOver=Crash"}), 150, ""},
    {"results-canvas",
     with(kResults, {"--pref-string", "GameOver=LevelComplete", "--pref-int", "Earning=150", "--pref-int", "Time=200",
                     "--set", "layout=results-canvas"}),
     90, ""},
};

std::string renderScreen(const Screen& s, const std::string& dir) {
    // No test advertisements over the screens: they are pictured as they are.
    std::vector<std::string> args = {"--headless", "--data-dir", dir, "--seed", "1", "--now", "2026-12-23T10:00:00",
                                     "--set", "ads.desktop=0",
                                     "--frames", std::to_string(s.frames), "--screen", "1280x720",
                                     "--screenshot", dir + "/shot.png"};
    args.insert(args.end(), s.args.begin(), s.args.end());
    if (!s.input.empty()) {
        std::ofstream(dir + "/input.json") << "[" << s.input << "]";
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
    std::string dir = tempDir(std::string("screen-") + s.name);
    Image shot;
    std::string err;
    ASSERT_TRUE(loadPng(renderScreen(s, dir), shot, &err)) << err;
    EXPECT_TRUE(matchesReference(s.name, shrink(shot, kShrink)));
}

// The guard works: the main menu with its play button held down (the
// pressed sprite, darker and a little smaller) is not the main menu.
TEST(ScreensGuard, AOneButtonChangeFails) {
    if (updatingReferences()) GTEST_SKIP() << "refreshing the references";
    Image reference;
    ASSERT_TRUE(loadPng(referencePicturePath("main-menu"), reference));
    Screen held = kScreens[1];
    ASSERT_EQ(std::string(held.name), "main-menu");
    held.input = R"({"frame": 80, "mouse": [640, 190]}, {"frame": 81, "mouse": [640, 190], "button": 0, "down": true})";
    std::string dir = tempDir("screen-held-button");
    Image shot;
    ASSERT_TRUE(loadPng(renderScreen(held, dir), shot));
    Image diff;
    CompareResult r = compareImages(reference, shrink(shot, kShrink), {}, &diff);
    EXPECT_FALSE(r.same) << r.summary;
    // The difference is the button, not the screen: the play button sits in
    // the lower middle, the title above it is untouched.
    int redInButton = 0, redInTitle = 0;
    for (int y = 0; y < diff.height; ++y)
        for (int x = 0; x < diff.width; ++x) {
            const uint8_t* p = diff.at(x, y);
            bool red = p[0] > 200 && p[1] < 60;
            if (!red) continue;
            if (x > 110 && x < 210 && y > 110 && y < 150) ++redInButton;
            if (y < 60) ++redInTitle;
        }
    EXPECT_GT(redInButton, 100);
    EXPECT_EQ(redInTitle, 0);
}

INSTANTIATE_TEST_SUITE_P(Game, Screens, ::testing::ValuesIn(kScreens), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

}  // namespace
