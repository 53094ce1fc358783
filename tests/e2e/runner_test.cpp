// The hauler binary as tests and tools use it: options, exit status, dump.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/HeadlessFixture.h"

using namespace testing_support;
using json = nlohmann::json;

namespace {

// The tests name this directory with --assets, so they run on the small fixture scenes such as
// "Mini" and "Bad".
const std::string kAssets = std::string(HAULER_TEST_FIXTURES) + "/runner";

TEST(Runner, DumpShowsObjectsFieldsPrefsAndFrames) {
    std::string dir = tempDir("dump");
    std::string dump = dir + "/d.json";
    // Sets one pref of each type, to check that each comes back from the dump with its type.
    ASSERT_EQ(runHauler({"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Mini", "--frames", "30",
                         "--pref-int", "Level=4", "--pref-string", "GameOver=TimeUp", "--pref-float", "RemaningTime=1.5",
                         "--dump", dump}),
              0);
    json d = json::parse(readText(dump));
    EXPECT_EQ(d["frame"], 30);
    EXPECT_EQ(d["scene"], "Mini");
    // 30 frames make half a second, 1/60 s each; the tolerance covers rounding in the sum.
    EXPECT_NEAR(d["time"].get<double>(), 0.5, 1e-6);
    EXPECT_EQ(d["prefs"]["Level"], 4);
    EXPECT_EQ(d["prefs"]["GameOver"], "TimeUp");
    // 1.5 is exact in binary, so plain equality holds.
    EXPECT_EQ(d["prefs"]["RemaningTime"], 1.5);
    // Indexing a map with an unknown path would add a null entry, so each path is asserted with
    // count first.
    std::map<std::string, json> byPath;
    for (auto& o : d["objects"]) byPath[o["path"]] = o;
    ASSERT_TRUE(byPath.count("Hud/Label"));
    EXPECT_EQ(byPath["Hud/Label"]["components"][0]["fields"]["text"], "Hello");
    // The JSON library compares integers and floats by value, so 1 equals a dumped 1.0.
    EXPECT_EQ(byPath["Hud/Label"]["position"], json::parse("[1,2,3]"));
    ASSERT_TRUE(byPath.count("Sleeper"));  // inactive objects are listed too
    EXPECT_EQ(byPath["Sleeper"]["active"], false);
}

TEST(Runner, PreferencesSurviveARestart) {
    std::string dir = tempDir("restart");
    ASSERT_EQ(runHauler({"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Mini", "--frames", "1",
                         "--pref-int", "UnlockedLevel=5"}),
              0);
    std::string dump = dir + "/d.json";
    // Same data directory but no --pref-int this time, so the 5 can only come from what the first
    // run stored.
    ASSERT_EQ(runHauler({"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Mini", "--frames", "1", "--dump", dump}), 0);
    EXPECT_EQ(json::parse(readText(dump))["prefs"]["UnlockedLevel"], 5);
}

TEST(Runner, BadInputStopsWithStatusTwoAndAReason) {
    std::string dir = tempDir("bad");
    std::string script = dir + "/in.json";
    // Well-formed JSON with an unknown key name, so the error has to come from checking the event
    // and not from parsing.
    std::ofstream(script) << R"([{"frame": 3, "key": "warp", "down": true}])";
    struct Case { std::vector<std::string> args; std::string says; };
    // The expected text gives the place as well as the reason: file, object and field for a scene,
    // the event's index for a script, the option's name for the command line. "12x" lacks a
    // height, and the date has a month 13.
    const Case cases[] = {
        {{"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Bad", "--frames", "1"},
         "scenes/Bad.json: object \"Hud/Label\": field \"TextMesh.fontSize\": expected an integer"},
        {{"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Nowhere", "--frames", "1"}, "no scene \"Nowhere\""},
        {{"--headless", "--frames", "many"}, "--frames expects a whole number"},
        {{"--headless", "--warp"}, "unknown option --warp"},
        {{"--headless", "--screen", "12x"}, "--screen expects WIDTHxHEIGHT"},
        {{"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Mini", "--input", script}, "event 0: field \"key\": unknown key name"},
        {{"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Mini", "--now", "2026-13-01T00:00:00"}, "--now"},
    };
    for (const Case& c : cases) {
        std::string err;
        // EXPECT rather than ASSERT, so one failing case does not hide those after it.
        EXPECT_EQ(runHauler(c.args, &err), 2) << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

}  // namespace
