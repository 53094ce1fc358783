// Traffic end to end through `hauler --headless`: backing the truck into the
// lane of a looping traffic car in free mode; the car runs into it and the
// run ends as a crash one second later, with lives to spare.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/level_autodriver.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "game/SceneContract.h"
#include "support/HeadlessFixture.h"

using json = nlohmann::json;
using namespace eng;
using namespace level_e2e;
using testing_support::readText;
using testing_support::runHauler;
using testing_support::tempDir;

namespace {

struct Plan {
    json script = json::array();
    long long hitFrame = -1, endFrame = -1;
};

// Free mode starts the truck 20 m up a street whose stretch behind the start
// carries a block's loop, northbound in the truck's lane: reverse down into
// it, stop, and wait for the next car to come round the block.
Plan reverseIntoTheLoop() {
    Plan p;
    testing_support::HeadlessOptions ho;
    ho.run.prefInts = {{"Level", 0}, {"Truck", 2}};
    testing_support::Headless h(ho);
    Engine& e = h.e();
    if (!e.loadSceneNow("Level0")) return p;
    auto key = [&](long long f, const char* k, bool down) {
        e.input().injectKey(keyCode(k), down);
        p.script.push_back({{"frame", f}, {"key", k}, {"down", down}});
    };
    bool backing = false, parked = false;
    for (long long f = 1; f <= 60 * 90; ++f) {
        GameObject* truck = e.findWithTag(game::tag::Truck);
        if (!backing && f >= 1045) {
            backing = true;
            key(f, "down", true);
        } else if (backing && !parked && truck && truck->transform()->position().z < -24) {
            parked = true;
            key(f, "down", false);
            key(f, "space", true);
        }
        e.frame(h.dt());
        if (p.hitFrame < 0 && e.log().contains("Hit with Truck")) p.hitFrame = f;
        if (p.endFrame < 0 && !e.prefs().getString("GameOver").empty()) {
            p.endFrame = f;
            EXPECT_EQ(e.prefs().getString("GameOver"), "Crash");
            break;
        }
    }
    return p;
}

json run(const std::string& name, long long frames, const json& script) {
    const std::string dir = tempDir(name);
    const std::string input = dir + "/input.json";
    std::ofstream(input) << script.dump();
    std::string err;
    EXPECT_EQ(runHauler(runArgs(0, 2, frames, dir, input), &err), 0) << err;
    return json::parse(readText(dir + "/dump.json"));
}

int count(const json& dump, const std::string& line) {
    int n = 0;
    for (auto& l : dump["log"]) n += l["text"] == line;
    return n;
}

}  // namespace

TEST(TrafficRun, ATrafficCarHittingTheTruckEndsTheRunAsACrashASecondLater) {
    const Plan p = reverseIntoTheLoop();
    ASSERT_GT(p.hitFrame, 0) << "no car came round";
    ASSERT_GT(p.endFrame, 0);
    EXPECT_NEAR((p.endFrame - p.hitFrame) / 60.0, 1.0, 0.05);

    json before = run("traffic-hit", p.hitFrame + 30, p.script);
    EXPECT_EQ(count(before, "Hit with Truck"), 1);
    EXPECT_EQ(count(before, "wait"), 0);
    EXPECT_EQ(before["prefs"].value("pausetouch", 0), 1);
    EXPECT_EQ(before["prefs"].value("GameOver", std::string()), "");
    // No obstacle was touched: all ten lives are left, the traffic alone ends the run.
    EXPECT_EQ(before["prefs"].value("shake", 0), 0);

    json after = run("traffic-crash", p.endFrame + 2, p.script);
    EXPECT_EQ(count(after, "wait"), 1);
    EXPECT_EQ(after["prefs"].value("GameOver", std::string()), "Crash");
    EXPECT_EQ(after["prefs"].value("Earning", -1), 0);
    EXPECT_EQ(after["prefs"].value("Time", -1), 0);
}
