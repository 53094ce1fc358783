// End to end through `hauler --headless --touch` on a small scene: the
// splash asks for the ads, the garage's free-cash button shows the rewarded
// test ad, and closing it credits the cash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "AdsFixture.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing_support::readText;
using testing_support::runHauler;
using testing_support::tempDir;

namespace {

// The fixture root plus the fonts of the real one, so texts render.
std::string assetRoot() {
    // A function-local static, so the copying is done once per process and the runs share the
    // result. Missing fonts are tolerated and simply not copied.
    static std::string root = [] {
        std::string r = tempDir("ads-assets");
        fs::copy(adstest::fixtureRoot(), r, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::path fonts = fs::path(HAULER_TEST_ASSETS) / "fonts";
        if (fs::exists(fonts)) fs::copy(fonts, fs::path(r) / "fonts", fs::copy_options::recursive);
        return r;
    }();
    return root;
}

// Screen 1280x720: the free-cash button sits in the middle, the ad's close
// button at the top right (pointer coordinates, origin bottom-left).
const char* kTapFreeCashThenClose = R"([
  {"frame": 45, "touch": 0, "phase": "began", "pos": [640, 360]},
  {"frame": 46, "touch": 0, "phase": "ended", "pos": [640, 360]},
  {"frame": 120, "touch": 0, "phase": "began", "pos": [1224, 665]},
  {"frame": 121, "touch": 0, "phase": "ended", "pos": [1224, 665]}
])";

// The defaults mark a run that gave nothing: status -1, and a null dump when no dump file was
// written.
struct HaulerRun {
    int status = -1;
    std::string err;
    json dump;
};

// Performs one complete program run in a directory of its own, named after the case, so that saved
// data from one run cannot alter another. The same taps are supplied each time; the frame count
// decides how many of them are reached.
HaulerRun hauler(const std::string& name, int frames, std::vector<std::string> extra = {}) {
    std::string dir = tempDir("ads-" + name);
    std::ofstream(dir + "/input.json") << kTapFreeCashThenClose;
    // The countdown is shortened to 1 s so that it is over before the closing tap at frame 120.
    std::vector<std::string> args = {"--headless", "--touch", "--assets", assetRoot(), "--data-dir", dir + "/data",
                                     "--scene", "Free Cash", "--frames", std::to_string(frames),
                                     "--input", dir + "/input.json", "--dump", dir + "/dump.json",
                                     "--set", "ads.test.rewardCountdown=1"};
    // Appended after the standard arguments, so a case can add settings without repeating the
    // list.
    args.insert(args.end(), extra.begin(), extra.end());
    HaulerRun r;
    r.status = runHauler(args, &r.err);
    std::string text = readText(dir + "/dump.json");
    // Parsing with exceptions off turns broken JSON into a discarded value. That, like the null of
    // a missing file, fails is_object(), so the test reports it instead of being thrown out of.
    if (!text.empty()) r.dump = json::parse(text, nullptr, false);
    return r;
}

// Keeps the order of the log, and gives an empty list when the dump has none; engine lines are
// left out so that exact comparisons see the game's text alone.
std::vector<std::string> gameLines(const json& dump) {
    std::vector<std::string> out;
    if (dump.contains("log"))
        for (auto& l : dump["log"])
            if (l.value("source", "") == "game") out.push_back(l.value("text", ""));
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The pointer reaches into the given dump and is valid only as long as that dump lives, so callers
// pass a named run, not a temporary. Null means that no overlay component was found.
const json* overlayFields(const json& dump) {
    for (auto& o : dump["objects"])
        if (o.value("name", "") == "Test Ad Overlay")
            for (auto& c : o["components"])
                if (c.value("type", "") == "TestAdOverlay") return &c["fields"];
    return nullptr;
}

}  // namespace

// Two runs over the same input look at different moments. Frame 80 lies between the opening tap,
// released at 46, and the closing tap at 120; frame 130 lies after both.
TEST(AdsEndToEnd, FreeCashTurnsIntoARewardedTestAdWhoseClosePaysOut) {
    // Mid-ad: the overlay holds the rewarded ad, counting down.
    HaulerRun mid = hauler("mid", 80, {"--screenshot", tempDir("ads-shot") + "/rewarded.png"});
    ASSERT_EQ(mid.status, 0) << mid.err;
    ASSERT_TRUE(mid.dump.is_object());
    const json* ov = overlayFields(mid.dump);
    ASSERT_NE(ov, nullptr);
    EXPECT_EQ((*ov)["showing"], "rewarded");
    EXPECT_EQ((*ov)["closable"], false);
    // Time left above zero confirms that the countdown is really running, not just that the close
    // is locked.
    EXPECT_GT((*ov)["secondsLeft"].get<double>(), 0);
    EXPECT_TRUE(has(gameLines(mid.dump), "HandleRewardedAdOpening event received"));

    // Starts afresh in its own data directory, so the earnings checked below come from this one
    // payout.
    HaulerRun end = hauler("end", 130);
    ASSERT_EQ(end.status, 0) << end.err;
    auto lines = gameLines(end.dump);
    std::vector<std::string> expected = {
        "Interstitial is not ready yet",  // the garage opens before anything loaded
        "Interstitial HandleInterstitialLoaded event received",
        "HandleRewardedAdLoaded event received",
        "HandleRewardedAdOpening event received",
        "HandleRewardedAdRewarded event received for 10 coins",
        "HandleRewardedAdClosed event received",
    };
    // Compared as a whole list, which fixes the order (loaded, opened, rewarded, closed) and rules
    // out extra lines, a banner's among them.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(end.dump["prefs"]["ViewAd"], 1);
    EXPECT_EQ(end.dump["prefs"]["TotalEarning"], 100);
    EXPECT_EQ((*overlayFields(end.dump))["showing"], "");
}

// Sixty frames include the free-cash tap at 45 and 46 but not the closing one. By then both fills
// have failed, so the tap finds nothing to show and its "not ready" line is the last.
TEST(AdsEndToEnd, AConfiguredFailedFillLogsItsLine) {
    HaulerRun r = hauler("fail", 60, {"--set", "ads.test.failMessage=No fill"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = gameLines(r.dump);
    EXPECT_TRUE(has(lines, "Interstitial HandleInterstitialFailedToLoad event received with message: No fill"));
    EXPECT_TRUE(has(lines, "HandleRewardedAdFailedToLoad event received with message: No fill"));
    EXPECT_EQ(lines.back(), "Rewarded ad is not ready yet");
    EXPECT_EQ((*overlayFields(r.dump))["showing"], "");
}

// The value is not a number, and the run must end with status 2 and the setting's name in the
// error text, not fall back to a default.
TEST(AdsEndToEnd, ABadAdvertisingSettingStopsWithItsName) {
    HaulerRun r = hauler("bad", 5, {"--set", "ads.test.fillDelay=soon"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("ads.test.fillDelay"), std::string::npos) << r.err;
}
