// The menus as a new player meets them, end to end through the hauler
// binary: nothing traps the player, the desktop earns free cash too.
// Pointer positions are for the default 1280 x 720 screen (origin bottom-left).
#include <gtest/gtest.h>

#include "e2e/HaulerRun.h"
#include "support/ImageCompare.h"

using namespace menu_e2e;

namespace {

constexpr int kPlay[] = {640, 185};
constexpr int kAdClose[] = {1224, 665};
constexpr int kFreeCash[] = {1115, 590};
constexpr int kWatch[] = {640, 240};

// Taps by the first finger (touch) or clicks of the mouse.
json taps(const std::vector<Click>& cs, bool touch) {
    if (!touch) return clicks(cs);
    json a = json::array();
    for (const Click& c : cs) {
        a.push_back({{"frame", c.frame}, {"touch", 0}, {"phase", "began"}, {"pos", {c.x, c.y}}});
        a.push_back({{"frame", c.frame + 1}, {"touch", 0}, {"phase", "ended"}, {"pos", {c.x, c.y}}});
    }
    return a;
}

}  // namespace

TEST(MenuPlayer, WatchingTheFreeCashAdClosesTheDialogAndPaysOnTouchAndOnTheDesktop) {
    // From the splash: the garage's interstitial first (closed), then free
    // cash, WATCH, the rewarded test ad and its close button.
    const std::vector<Click> cs = {{200, kPlay[0], kPlay[1]}, {260, kAdClose[0], kAdClose[1]},
                                   {300, kFreeCash[0], kFreeCash[1]}, {310, kWatch[0], kWatch[1]},
                                   {410, kAdClose[0], kAdClose[1]}};
    for (bool touch : {true, false}) {
        HaulerRun r(touch ? "watch-touch" : "watch-desktop");
        std::vector<std::string> args = {"--set", "ads.test.rewardCountdown=1", "--frames", "330"};
        if (touch) args.push_back("--touch");
        json d = r.go(args, taps(cs, touch));
        EXPECT_EQ(r.field("Test Ad Overlay", "TestAdOverlay", "showing"), "rewarded") << touch;
        EXPECT_EQ(r.field("Test Ad Overlay", "TestAdOverlay", "status"), "100 cash in 1 s") << touch;
        EXPECT_FALSE(r.active("Menu Screen/Free Cash Dialog")) << "WATCH closes the dialog " << touch;

        args[3] = "440";
        d = r.go(args, taps(cs, touch));
        EXPECT_EQ(d["scene"], "Truck Selection");
        EXPECT_EQ(d["prefs"]["ViewAd"], 1) << touch;
        EXPECT_EQ(d["prefs"]["TotalEarning"], 100) << touch;
        EXPECT_FALSE(r.active("Menu Screen/Free Cash Dialog")) << touch;
        EXPECT_EQ(r.field("Canvas/Free Cash Count", "UIText", "text"), "Free 100 Cash:1/3");
        EXPECT_EQ(logCount(d, "HandleRewardedAdClosed event received"), 1) << touch;
        EXPECT_EQ(logCount(d, "HandleRewardedAdRewarded event received for 10 coins"), 1) << "the SDK's own line";
    }
    // Off, the desktop only logs its ad moments, as before.
    HaulerRun off("watch-off");
    json d = off.go({"--set", "ads.desktop=0", "--frames", "330"}, clicks(cs));
    EXPECT_EQ(logCount(d, "showInterstitialAD:7"), 1);
    EXPECT_EQ(logCount(d, "showInterstitialAD:3"), 1);
    EXPECT_EQ(off.field("Test Ad Overlay", "TestAdOverlay", "showing"), "");
}

TEST(MenuPlayer, EscapeGoesBackOneScreenAndNoFurther) {
    // Held for five frames: one press leads back one screen; the screen it
    // opens does not take the same press (the main menu's exit dialog stays away).
    const json back = json::array({{{"frame", 10}, {"key", "escape"}, {"down", true}},
                                   {{"frame", 15}, {"key", "escape"}, {"down", false}}});
    struct Case { std::vector<std::string> args; const char* want; };
    const std::vector<std::string> won = {"--pref-string", "GameOver=LevelComplete", "--pref-int", "Level=3",
                                          "--pref-int", "UnlockedLevel=3"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    const Case cases[] = {
        {{"--scene", "Truck Selection"}, "Main Menu"},
        {{"--scene", "Truck Selection", "--set", "layout=vehicle-controller"}, "Main Menu"},
        {{"--scene", "Truck Selection", "--set", "layout=free-cash-timer"}, "Main Menu"},
        {{"--scene", "Level Selection"}, "Truck Selection"},
        {{"--scene", "Level Selection", "--set", "layout=level-strip"}, "Truck Selection"},
        {with({"--scene", "Game Over"}, won), "Main Menu"},
        {with({"--scene", "Game Over", "--set", "layout=results-canvas"}, won), "Main Menu"},
    };
    for (const Case& c : cases) {
        HaulerRun r("back");
        json d = r.go(with(c.args, {"--frames", "60"}), back);
        EXPECT_EQ(d["scene"], c.want) << c.args[1] << " " << (c.args.size() > 3 ? c.args[3] : "");
        if (d["scene"] == "Main Menu") {
            EXPECT_LT(r.y("Menu Screen/Exit Dialog"), -3.f);
        }
    }
    // In the garage an open free-cash dialog closes first.
    HaulerRun r("back-dialog");
    json withDialog = clicks({{5, kFreeCash[0], kFreeCash[1]}});
    for (auto& e : back) withDialog.push_back(e);
    json d = r.go({"--scene", "Truck Selection", "--frames", "60"}, withDialog);
    EXPECT_EQ(d["scene"], "Truck Selection");
    EXPECT_FALSE(r.active("Menu Screen/Free Cash Dialog"));
}

TEST(MenuPlayer, ALockedTruckReadsBuyWithItsPriceAndTheRateButtonOpensTheStorePage) {
    constexpr int kRight[] = {1184, 400}, kSelect[] = {640, 76}, kYes[] = {485, 240};
    struct Case { std::vector<Click> clicks; const char* sprite; bool label; const char* text; };
    const Case cases[] = {
        {{}, "2D/UI/select", false, nullptr},                                  // truck 1, owned
        {{{10, kRight[0], kRight[1]}}, "2D/UI/button_amber", true, "BUY  $ 300"},
        {{{10, kRight[0], kRight[1]}, {20, kRight[0], kRight[1]}}, "2D/UI/button_amber", true, "BUY  $ 450"},
        // Bought with exactly its price: an owned truck is selected again.
        {{{10, kRight[0], kRight[1]}, {20, kSelect[0], kSelect[1]}, {80, kYes[0], kYes[1]}}, "2D/UI/select", false,
         nullptr},
    };
    for (const Case& c : cases) {
        HaulerRun r("buy-look");
        json d = r.go({"--scene", "Truck Selection", "--pref-int", "TotalEarning=300", "--frames", "100"},
                      clicks(c.clicks));
        EXPECT_EQ(r.field("Canvas/Select Button", "UIImage", "sprite"), c.sprite) << c.clicks.size();
        EXPECT_EQ(r.active("Canvas/Select Button/Buy Label"), c.label) << c.clicks.size();
        if (c.text) {
            EXPECT_EQ(r.field("Canvas/Select Button/Buy Label", "UIText", "text"), c.text);
        }
    }

    HaulerRun rate("rate");
    json d = rate.go({"--scene", "Main Menu", "--frames", "30"}, clicks({{10, 1195, 85}}));
    int opened = 0;
    for (auto& c : d["platform"]) opened += c["call"] == "openLink" && c["arg"] == "market://details?id=com.hauler.trucks";
    EXPECT_EQ(opened, 1);
}

TEST(MenuPlayer, ALevelWithoutItsTruckDrivesTheFirstAndTheEngineNoteFollowsTheKeys) {
    // The intro flight takes about 1040 frames; then the up key is held for
    // 140 frames and let go.
    const json drive = json::array({{{"frame", 1060}, {"key", "up"}, {"down", true}},
                                    {{"frame", 1200}, {"key", "up"}, {"down", false}}});
    auto component = [](HaulerRun& r, const std::string& type, const char* field) {
        for (auto& c : r.object("Truck1")["components"])
            if (c["type"] == type) return c["fields"][field];
        return json();
    };
    for (int chosen : {0, 9}) {
        HaulerRun r("no-truck");
        const std::vector<std::string> args = {"--scene", "Level1", "--pref-int", "Level=1", "--pref-int",
                                               "Truck=" + std::to_string(chosen)};
        auto with = [&](const char* frames) {
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--frames", frames});
            return a;
        };
        json d = r.go(with("1199"), drive);
        EXPECT_TRUE(r.active("Truck1")) << chosen;
        for (int i = 2; i <= 6; ++i) EXPECT_FALSE(r.active("Truck" + std::to_string(i))) << chosen;
        EXPECT_EQ(d["prefs"]["Truck"], 1);
        EXPECT_EQ(logCount(d, "Truck " + std::to_string(chosen) + " is not in this scene: truck 1 drives"), 1);
        EXPECT_GT(component(r, "DriveScript", "busSpeed").get<float>(), 5.f) << "it drives";
        EXPECT_EQ(component(r, "DriveScript", "raceOn"), true);
        EXPECT_GT(component(r, "AudioSource", "pitch").get<float>(), 1.9f) << "the engine note rose with the key";

        d = r.go(with("1260"), drive);
        EXPECT_EQ(component(r, "DriveScript", "raceOn"), false);
        EXPECT_LT(component(r, "AudioSource", "pitch").get<float>(), 1.8f) << "and falls once it is let go";
    }
}

TEST(MenuPlayer, TheShowcaseTruckDrivesOnTheRoadAndStopsOnIt) {
    // Halfway along its path, and some time after it reached its mark.
    for (int frames : {200, 600}) {
        HaulerRun r("showcase");
        json d = r.go({"--scene", "Main Menu", "--frames", std::to_string(frames)});
        const json& truck = r.object("Showcase Truck");
        EXPECT_NEAR(truck["position"][1].get<float>(), 0.0f, 0.02f) << frames;
        const float pitch = truck["euler"][0].get<float>();
        EXPECT_LT(std::min(pitch, 360.f - pitch), 0.1f) << "level with the road " << frames;
        EXPECT_EQ(d["prefs"].value("pausetouch", 0), frames == 600 ? 1 : 0) << frames;
    }
}

TEST(MenuPlayer, EveryLevelOfTheStripComesOnScreenByItsNumberedButton) {
    // The strip layout at 1280 x 720: 120 pixels a unit, the button row at
    // y = 150; its right arrow shows buttons 11 to 20. A picture (2.56 wide)
    // is on screen when all of it lies within the 10.67 visible units.
    for (int level = 1; level <= 20; ++level) {
        std::vector<Click> cs;
        int slot = level - 1;
        if (level > 10) {
            cs.push_back({10, 1156, 150});
            slot -= 10;
        }
        cs.push_back({80, (int)std::lround(640 + (-3.465 + 0.77 * slot) * 120), 150});
        HaulerRun r("strip");
        json d = r.go({"--scene", "Level Selection", "--set", "layout=level-strip", "--frames", "260"}, clicks(cs));
        EXPECT_EQ(d["prefs"]["Level"], level);
        const float x = r.object("Menu/Level Strip/Level " + std::to_string(level))["position"][0].get<float>();
        EXPECT_LT(std::fabs(x), 5.33f - 1.28f) << "level " << level << " at x " << x;
    }
}

TEST(MenuPlayer, TheResultsButtonsAnswerWhileTheRateDialogSlidesIn) {
    // The rate-us dialog rises from below over the button row in its first
    // second; home, restart and next (bottom row at 1280 x 720) answer all along.
    const std::vector<std::string> won = {"--scene", "Game Over", "--pref-string", "GameOver=LevelComplete",
                                          "--pref-int", "Level=3", "--pref-int", "UnlockedLevel=3", "--frames", "40"};
    struct Case { int x; const char* scene; };
    for (int frame : {6, 14}) {
        for (const Case c : {Case{388, "Main Menu"}, Case{640, "Level3"}, Case{892, "Level4"}}) {
            HaulerRun r("rate-slide");
            json d = r.go(won, clicks({{frame, c.x, 75}}));
            EXPECT_EQ(d["scene"], c.scene) << "tap at frame " << frame << " x " << c.x;
        }
    }
}

TEST(MenuPlayer, WithoutANextButtonHomeAndRestartSitInTheMiddle) {
    struct Case { const char* outcome; int level; const char* layout; std::vector<float> xs; };
    const Case cases[] = {
        {"TimeUp", 3, "career", {-1.05f, 1.05f}},
        {"LevelComplete", 20, "career", {-1.05f, 1.05f}},
        {"LevelComplete", 3, "career", {-2.1f, 0.f, 2.1f}},
        {"Crash", 3, "results-canvas", {-105.f, 105.f}},
        {"LevelComplete", 3, "results-canvas", {-210.f, 0.f, 210.f}},
    };
    for (const Case& c : cases) {
        HaulerRun r("results-row");
        r.go({"--scene", "Game Over", "--set", std::string("layout=") + c.layout, "--pref-string",
              std::string("GameOver=") + c.outcome, "--pref-int", "Level=" + std::to_string(c.level), "--pref-int",
              "RateUs=1", "--frames", "5"});
        const bool canvas = std::string(c.layout) == "results-canvas";
        const std::string root = canvas ? "Canvas/" : "Menu/";
        std::vector<float> xs;
        for (const char* b : {"Main Menu Button", "Restart Button", "Next Button"}) {
            const json& o = r.object(root + b);
            if (!o.value("activeInHierarchy", false)) continue;
            if (!canvas) {
                xs.push_back(o["position"][0].get<float>());
                continue;
            }
            for (auto& comp : o["components"])
                if (comp["type"] == "UIRect") xs.push_back(comp["fields"]["anchoredPosition"][0].get<float>());
        }
        ASSERT_EQ(xs.size(), c.xs.size()) << c.outcome << " " << c.layout;
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-3) << c.outcome << " " << c.layout << " " << i;
    }
}

TEST(MenuPlayer, NoRodsRiseFromTheRoofDuringTheIntro) {
    // The intro camera flies close around the truck, below the parachute's
    // canopy: nothing of the parachute may hang down towards the roof.
    for (int truck : {1, 6}) {
        HaulerRun r("intro");
        json d = r.go({"--scene", "Level1", "--pref-int", "Level=1", "--pref-int", "Truck=" + std::to_string(truck),
                       "--frames", "60"});
        const std::string chute = "Truck" + std::to_string(truck) + "/Rig/Parasuit";
        ASSERT_TRUE(r.active(chute)) << "the parachute is up during the intro";
        const float top = r.object(chute)["position"][1].get<float>();
        int parts = 0;
        for (auto& o : d["objects"]) {
            const std::string path = o["path"];
            if (path.rfind(chute + "/", 0) != 0) continue;
            ++parts;
            EXPECT_GT(o["position"][1].get<float>(), top - 0.5f) << path;
        }
        EXPECT_GE(parts, 1) << "its canopy";
    }
}

TEST(MenuPlayer, NothingOfTheGarageReadsThroughItsBuyDialog) {
    // The purchase dialog over truck 2 and over truck 3 (other truck, other
    // name and price beneath it): the dialog's inside looks the same.
    auto shot = [](int rights) {
        std::vector<Click> cs;
        for (int i = 0; i < rights; ++i) cs.push_back({2 + 2 * i, 1184, 400});
        cs.push_back({6, 640, 76});  // select: the dialog rises in half a second
        HaulerRun r("see-through-" + std::to_string(rights));
        const std::string png = tempDir("see-through-png-" + std::to_string(rights)) + "/shot.png";
        r.go({"--scene", "Truck Selection", "--pref-int", "TotalEarning=1000", "--frames", "42", "--screenshot", png},
             clicks(cs));
        testing_support::Image img, inside;
        std::string err;
        EXPECT_TRUE(testing_support::loadPng(png, img, &err)) << err;
        // The panel's middle at 1280 x 720, between its title band and its buttons.
        inside.width = 600;
        inside.height = 150;
        inside.rgba.resize(size_t(inside.width) * inside.height * 4);
        for (int y = 0; y < inside.height && !img.empty(); ++y)
            for (int x = 0; x < inside.width; ++x) std::copy_n(img.at(340 + x, 260 + y), 4, inside.at(x, y));
        return inside;
    };
    const testing_support::Image over2 = shot(1), over3 = shot(2);
    // Strict: a faint truck behind a nearly opaque panel is what this looks for.
    testing_support::CompareOptions strict;
    strict.pixelThreshold = 0.01;
    strict.shiftTolerance = 0;
    strict.maxDifferentFraction = 0.0005;
    const auto cmp = testing_support::compareImages(over2, over3, strict);
    EXPECT_TRUE(cmp.same) << cmp.summary;
}
