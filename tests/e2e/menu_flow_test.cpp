// The menus end to end: the hauler binary on a fresh data directory, driven
// by input scripts, read through its dump. Pointer positions are for the
// default 1280 x 720 screen (origin bottom-left).
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "e2e/HaulerRun.h"

using namespace menu_e2e;
using json = nlohmann::json;

namespace {

const char* kFreeCashCount = "Canvas/Free Cash Count";
constexpr int kPlay[] = {640, 185};
constexpr int kSelect[] = {640, 76};
constexpr int kRightArrow[] = {1184, 400};
constexpr int kDialogYes[] = {485, 240};
constexpr int kTile1[] = {220, 455};

}  // namespace

TEST(MenuFlow, SplashMainMenuGarageLevelSelectionAndTheFirstLevel) {
    HaulerRun r("career");
    json d = r.go({"--frames", "148"});
    EXPECT_EQ(d["scene"], "Splash");
    d = r.go({"--frames", "155"});
    EXPECT_EQ(d["scene"], "Main Menu");

    // Play in the main menu opens the garage: truck 1 owned, no free cash yet.
    d = r.go({"--frames", "240"}, clicks({{200, kPlay[0], kPlay[1]}}));
    EXPECT_EQ(d["scene"], "Truck Selection");
    EXPECT_EQ(d["prefs"]["Truck1"], 1);
    EXPECT_EQ(r.field(kFreeCashCount, "UIText", "text"), "Free 100 Cash:0/3");
    EXPECT_FALSE(r.active("Menu/Locked"));

    // Select leads to level selection with only level 1 open; its tile starts
    // the level 2 s after the tap.
    const json pick = clicks({{10, kSelect[0], kSelect[1]}, {30, kTile1[0], kTile1[1]}});
    d = r.go({"--scene", "Truck Selection", "--frames", "148"}, pick);
    EXPECT_EQ(d["scene"], "Level Selection");
    EXPECT_EQ(d["prefs"]["Truck"], 1);
    EXPECT_EQ(d["prefs"]["UnlockedLevel"], 1);
    EXPECT_EQ(d["prefs"]["Level"], 1);
    EXPECT_FALSE(r.active("Menu/Page 1/Level 1/Lock"));
    for (int n = 2; n <= 10; ++n) EXPECT_TRUE(r.active("Menu/Page 1/Level " + std::to_string(n) + "/Lock")) << n;
    EXPECT_EQ(logCount(d, "Level Number 1 is Clicked "), 1);
    d = r.go({"--scene", "Truck Selection", "--frames", "156"}, pick);
    EXPECT_EQ(d["scene"], "Level1");
}

TEST(MenuFlow, ACompletedFirstLevelPaysUnlocksShowsStarsAndGoesOn) {
    const std::vector<std::string> result = {
        "--scene", "Game Over", "--pref-string", "GameOver=LevelComplete", "--pref-int", "Level=1",
        "--pref-int", "UnlockedLevel=1", "--pref-int", "Earning=150", "--pref-int", "Time=187",
        "--pref-int", "TotalEarning=40", "--pref-int", "star=3"};
    auto at = [&](int frames, const json& input = json::array()) {
        HaulerRun r("results" + std::to_string(frames));
        std::vector<std::string> args = result;
        args.insert(args.end(), {"--frames", std::to_string(frames)});
        json d = r.go(args, input);
        std::vector<bool> stars;
        if (d["scene"] == "Game Over")
            for (int i = 1; i <= 3; ++i) stars.push_back(r.active("Menu/Results/Star " + std::to_string(i)));
        return std::make_pair(d, stars);
    };
    // The stars come at 0.8, 1.5 and 2.0 s after the first frame (60 frames a second).
    struct Case { int frames; std::vector<bool> stars; };
    for (const Case& c : {Case{45, {false, false, false}}, Case{53, {true, false, false}},
                          Case{87, {true, false, false}}, Case{95, {true, true, false}},
                          Case{117, {true, true, false}}, Case{125, {true, true, true}}}) {
        auto [d, stars] = at(c.frames);
        EXPECT_EQ(stars, c.stars) << c.frames;
        EXPECT_EQ(d["prefs"]["TotalEarning"], 190);
        EXPECT_EQ(d["prefs"]["UnlockedLevel"], 2);
        EXPECT_EQ(d["prefs"]["star"], 122);
    }
    // Next (lower right, below the rate-us dialog) loads the second level.
    auto [d, stars] = at(140, clicks({{130, 892, 74}}));
    EXPECT_EQ(d["prefs"]["Level"], 2);
    EXPECT_EQ(d["scene"], "Level2");
}

TEST(MenuFlow, BuyingATruckWithExactlyItsPriceAndOneShort) {
    const json buy = clicks({{10, kRightArrow[0], kRightArrow[1]}, {20, kSelect[0], kSelect[1]},
                             {80, kDialogYes[0], kDialogYes[1]}});
    HaulerRun exact("buy-exact");
    json d = exact.go({"--scene", "Truck Selection", "--pref-int", "TotalEarning=300", "--frames", "100"}, buy);
    EXPECT_EQ(d["prefs"]["TotalEarning"], 0);
    EXPECT_EQ(d["prefs"]["Truck2"], 1);
    EXPECT_FALSE(exact.active("Menu/Locked"));

    HaulerRun shortBy1("buy-short");
    d = shortBy1.go({"--scene", "Truck Selection", "--pref-int", "TotalEarning=299", "--frames", "75"},
                    clicks({{10, kRightArrow[0], kRightArrow[1]}, {20, kSelect[0], kSelect[1]}}));
    EXPECT_NEAR(shortBy1.y("Menu Screen/Cash Dialog"), 0.0f, 1e-3);
    EXPECT_NEAR(shortBy1.y("Menu Screen/Unlock Dialog"), -8.0f, 1e-3);
    EXPECT_TRUE(shortBy1.active("Menu/Locked"));
    EXPECT_EQ(d["prefs"]["TotalEarning"], 299);
    EXPECT_EQ(d["prefs"].value("Truck2", 0), 0);
}

TEST(MenuFlow, ThreeRewardedFreeCashAdsADayAndTheFourthClickDoesNothing) {
    // On the phone platform the free-cash button shows a rewarded test
    // advertisement; its close button (top right) ends it with the reward.
    // The garage opens with an interstitial; its close button comes first.
    std::vector<Click> cs = {{200, kPlay[0], kPlay[1]}, {260, 1224, 665}};
    for (int i = 0; i < 4; ++i) {
        const int t0 = 300 + i * 240;
        cs.push_back({t0, 1115, 590});         // free cash: opens the dialog
        cs.push_back({t0 + 10, 640, 240});     // watch
        cs.push_back({t0 + 110, 1224, 665});   // the advertisement's close button
    }
    HaulerRun r("free-cash");
    json d = r.go({"--touch", "--set", "ads.test.rewardCountdown=1", "--frames", "1300"}, clicks(cs));
    EXPECT_EQ(d["scene"], "Truck Selection");
    EXPECT_EQ(d["prefs"]["ViewAd"], 3);
    EXPECT_EQ(d["prefs"]["TotalEarning"], 300);
    EXPECT_EQ(r.field(kFreeCashCount, "UIText", "text"), "Free 100 Cash:3/3");
    EXPECT_EQ(logCount(d, "Interstitial HandleInterstitialClosed event received"), 1);
    EXPECT_EQ(logCount(d, "HandleRewardedAdOpening event received"), 3);
    EXPECT_EQ(logCount(d, "HandleRewardedAdClosed event received"), 3);
}

TEST(MenuFlow, BackKeyShowsTheExitDialogAsksForAnInterstitialAndYesQuits) {
    const json back = json::array({{{"frame", 10}, {"key", "escape"}, {"down", true}},
                                   {{"frame", 11}, {"key", "escape"}, {"down", false}}});
    HaulerRun r("exit");
    json d = r.go({"--scene", "Main Menu", "--set", "ads.desktop=0", "--frames", "90"}, back);
    EXPECT_NEAR(r.y("Menu Screen/Exit Dialog"), 0.0f, 1e-3);
    EXPECT_EQ(logCount(d, "showInterstitialAD:2"), 1);

    json withYes = back;
    for (auto& e : clicks({{90, 485, 245}})) withYes.push_back(e);
    d = r.go({"--scene", "Main Menu", "--frames", "600"}, withYes);
    EXPECT_EQ(d["frame"], 91);
    bool quit = false;
    for (auto& c : d["platform"]) quit |= c["call"] == "quit";
    EXPECT_TRUE(quit);
}
