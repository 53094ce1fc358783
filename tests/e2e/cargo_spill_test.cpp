// Cargo thrown off a flatbed by a hard turn ends the run as a crash one
// second later, through `hauler --headless`.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/level_autodriver.h"
#include "support/HeadlessFixture.h"

using json = nlohmann::json;
using testing_support::readText;
using testing_support::runHauler;
using testing_support::tempDir;

namespace {

// Full throttle from the end of the intro, then full right lock at speed, on
// a level with loose cargo on a flatbed.
constexpr int kLevel = 16, kTruck = 3;  // a full flatbed: crates, drums and pipes

json runTo(long long frames) {
    const std::string dir = tempDir("cargo-spill-" + std::to_string(frames));
    const std::string input = dir + "/input.json";
    std::ofstream(input) << json::array({{{"frame", 1045}, {"key", "up"}, {"down", true}},
                                         {{"frame", 1450}, {"key", "right"}, {"down", true}}})
                                .dump();
    std::string err;
    EXPECT_EQ(runHauler(level_e2e::runArgs(kLevel, kTruck, frames, dir, input), &err), 0) << err;
    return json::parse(readText(dir + "/dump.json"));
}

bool warningShown(const json& d) {
    for (auto& o : d["objects"])
        if (o["path"] == "Truck3/Flatbed Trailer/Cargo Warning") return o["active"].get<bool>();
    return false;
}

std::string outcome(const json& d) { return d["prefs"].value("GameOver", std::string()); }

}  // namespace

TEST(CargoSpill, AHardTurnSpillsTheCargoAndTheRunEndsAsACrashASecondLater) {
    // The first frame that shows the warning, by halving (the run is the same every time).
    long long lo = 1450, hi = 2400;
    ASSERT_TRUE(warningShown(runTo(hi)) || outcome(runTo(hi)) == "Crash");
    while (hi - lo > 1) {
        const long long mid = (lo + hi) / 2;
        const json d = runTo(mid);
        (warningShown(d) || outcome(d) == "Crash" ? hi : lo) = mid;
    }
    const json atContact = runTo(hi);
    EXPECT_TRUE(warningShown(atContact));
    EXPECT_EQ(outcome(atContact), "");
    const json justBefore = runTo(hi + 57);
    EXPECT_EQ(outcome(justBefore), "") << "before the second is up";
    const json after = runTo(hi + 63);
    EXPECT_EQ(outcome(after), "Crash");
    EXPECT_EQ(after["prefs"].value("shake", 0), 0) << "the truck itself hit nothing";
    EXPECT_EQ(after["prefs"].value("Earning", -1), 0);
}
