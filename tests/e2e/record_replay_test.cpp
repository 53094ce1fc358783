// Recorded sessions and the ghost of the best run, through the real binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/HeadlessFixture.h"

using namespace testing_support;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Puts --headless first because the windowed test drops it by erasing the first element. Level 2
// gives --scene Level2 and the pref Level=2, and Truck=2 goes with the object "Truck2" the tests
// look up. The dump lands in the run's own data directory, where dumpOf reads it.
std::vector<std::string> levelArgs(const std::string& dir, int level, long long frames) {
    return {"--headless", "--scene", "Level" + std::to_string(level), "--pref-int", "Level=" + std::to_string(level),
            "--pref-int", "Truck=2", "--data-dir", dir, "--frames", std::to_string(frames), "--dump", dir + "/dump.json"};
}

// Each run in the same directory writes the same dump.json, so read it before starting the next
// one.
json dumpOf(const std::string& dir) { return json::parse(readText(dir + "/dump.json")); }

// Matches the whole path, so "Ghost Truck" does not find its children. A null result means there
// is no such object, which the ghost tests use to check for absence.
json objectAt(const json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return o;
    return json();
}

// Takes the first list by value, so the caller's list stays as it was and the extra options come
// last.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RecordReplay, AReplayEndsTheSameBitForBit) {
    struct Case {
        const char* what;
        long long frames;
        bool completes;
    };
    // 2400 frames stop the autopilot on its way; 12000 are enough for it to reach LevelComplete,
    // which is asserted below.
    const Case cases[] = {{"mid-level", 2400, false}, {"to the finish", 12000, true}};
    for (const Case& c : cases) {
        std::string dir = tempDir(std::string("record-") + (c.completes ? "full" : "mid"));
        std::string rec = dir + "/run.json", err;
        ASSERT_EQ(runHauler(plus(levelArgs(dir, 2, c.frames), {"--autopilot", "--record", rec}), &err), 0) << err;
        json first = dumpOf(dir);
        std::string again = tempDir("replay");
        // The replay gets no scene, prefs, data directory or frame count, so all of them have to
        // come from the recording. Status 0 also means it ended where the recording says; a
        // different end gives 3.
        ASSERT_EQ(runHauler({"--headless", "--replay", rec, "--dump", again + "/dump.json"}, &err), 0) << c.what << err;
        json second = dumpOf(again);
        EXPECT_EQ(second["frame"], first["frame"]) << c.what;
        EXPECT_EQ(second["scene"], first["scene"]) << c.what;
        EXPECT_EQ(second["prefs"]["GameOver"], first["prefs"]["GameOver"]) << c.what;
        // A finished run is compared by its stored result, an unfinished one by where the truck
        // stands. Both comparisons are exact, with no tolerance.
        if (c.completes) {
            EXPECT_EQ(first["prefs"]["GameOver"], "LevelComplete");
            EXPECT_EQ(second["prefs"]["Time"], first["prefs"]["Time"]);
        } else {
            // The same float bits: the dump prints the shortest text that reads back the value.
            EXPECT_EQ(objectAt(second, "Truck2")["position"], objectAt(first, "Truck2")["position"]);
            EXPECT_EQ(objectAt(second, "Truck2")["euler"], objectAt(first, "Truck2")["euler"]);
        }
        // The recording knows its end; a replay that ends elsewhere says so.
        json r = json::parse(readText(rec));
        // Only the recorded end moves; the recorded input stays the same. The replay therefore
        // drives to the old place and finds itself 0.25 away from the stored one.
        r["end"]["truck"][0] = r["end"]["truck"][0].get<double>() + 0.25;
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the binary opens it.
        std::ofstream(dir + "/moved.json") << r.dump();
        EXPECT_EQ(runHauler({"--headless", "--replay", dir + "/moved.json"}, &err), 3) << c.what;
        EXPECT_NE(err.find("does not replay the same"), std::string::npos) << err;
    }
}

// A windowed session (the offscreen video driver here) records and replays
// like a headless one; the recorded frame times, not the display, pace it.
TEST(RecordReplay, WindowedSessionsRecordAndReplayToo) {
    std::string dir = tempDir("record-windowed");
    std::string rec = dir + "/run.json", err;
    std::vector<std::string> args = levelArgs(dir, 2, 240);
    args.erase(args.begin());  // no --headless
    ASSERT_EQ(runHauler(plus(args, {"--autopilot", "--record", rec}), &err), 0) << err;
    // Copies the element, since the parsed document is a temporary that dies with this statement.
    const json end = json::parse(readText(rec))["end"];
    // The end frame counts as --frames does: 240 asked for, 240 stored.
    EXPECT_EQ(end["frame"], 240);
    // The one recording has to replay both without and with a window, so it must not depend on the
    // mode it was made in.
    EXPECT_EQ(runHauler({"--headless", "--replay", rec}, &err), 0) << err;
    EXPECT_EQ(runHauler({"--replay", rec}, &err), 0) << err;
    json r = json::parse(readText(rec));
    // This time the replay is windowed, to show that the end is compared there too.
    r["end"]["truck"][2] = r["end"]["truck"][2].get<double>() + 1;
    std::ofstream(dir + "/moved.json") << r.dump();
    EXPECT_EQ(runHauler({"--replay", dir + "/moved.json"}, &err), 3);
    EXPECT_NE(err.find("does not replay the same"), std::string::npos) << err;
}

TEST(RecordReplay, BadRecordingsStopWithTheFileAndField) {
    std::string dir = tempDir("bad-recordings");
    std::string good = dir + "/good.json", err;
    // A short valid session to spoil. Five frames are enough for the cases to edit entries 1 and
    // 2.
    ASSERT_EQ(runHauler({"--headless", "--scene", "Main Menu", "--data-dir", dir, "--frames", "5", "--record", good}, &err), 0)
        << err;
    json base = json::parse(readText(good));
    struct Case {
        const char* what;
        // Makes one change to a good recording; says is the part of the error that must name it.
        std::function<void(json&)> spoil;
        const char* says;
    };
    // An entry of frames is an array with the frame time first and events after it, so setting
    // [2][0] to -1 is reported as frames[2].dt. The braces {"warp", 1} append an array, while
    // {{"x", 1}} makes an object, which a pref cannot be.
    const Case cases[] = {
        {"not a recording", [](json& j) { j.erase("hauler"); }, "not a recording"},
        {"a later format", [](json& j) { j["format"] = 9; }, "format 9"},
        {"a negative frame time", [](json& j) { j["frames"][2][0] = -1; }, "frames[2].dt"},
        {"an unknown event", [](json& j) { j["frames"][1].push_back({"warp", 1}); }, "unknown event"},
        {"a key out of range", [](json& j) { j["frames"][1].push_back({"k", 99999, true}); }, "frames[1]"},
        {"a pref of no type", [](json& j) { j["start"]["prefs"]["Level"] = {{"x", 1}}; }, "start.prefs.Level"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, or the spoiled fields would pile up and an earlier one could
        // be reported instead.
        json j = base;
        c.spoil(j);
        std::string file = dir + "/bad.json";
        std::ofstream(file) << j.dump();
        // Status 2 is for a recording that cannot be used, 3 for one that runs but ends elsewhere.
        EXPECT_EQ(runHauler({"--headless", "--replay", file}, &err), 2) << c.what;
        EXPECT_NE(err.find("bad.json"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
    }
    // Fails as JSON already, before there are any fields to check.
    std::ofstream(dir + "/text.json") << "not json";
    EXPECT_EQ(runHauler({"--headless", "--replay", dir + "/text.json"}, &err), 2);
}

TEST(Ghost, TheBestRunComesBackAsAGhostUnlessTurnedOffOrStale) {
    // All runs share this directory, so the best run of the first is there for the later ones. The
    // order of the steps matters.
    std::string dir = tempDir("ghost"), err;
    // First run, to the finish: it becomes the best run of Level2.
    ASSERT_EQ(runHauler(plus(levelArgs(dir, 2, 12000), {"--autopilot"}), &err), 0) << err;
    ASSERT_EQ(dumpOf(dir)["prefs"]["GameOver"], "LevelComplete");
    const std::string best = dir + "/ghosts/Level2.json";
    ASSERT_TRUE(fs::exists(best));
    // Kept in memory as the good original; the later steps write changed copies of it over the
    // file.
    json kept = json::parse(readText(best));
    ASSERT_EQ(kept["extra"]["ghost"]["truck"], "Truck2");
    const json& track = kept["extra"]["ghost"]["track"];
    ASSERT_GT(track.size(), 100u);

    // Second run: the ghost drives where the first run drove, by the level's time.
    ASSERT_EQ(runHauler(levelArgs(dir, 2, 1800), &err), 0) << err;
    // That run had no autopilot, so its own truck stays behind while the ghost moves.
    json d = dumpOf(dir);
    json ghost = objectAt(d, "Ghost Truck");
    ASSERT_FALSE(ghost.is_null()) << "no ghost on the second run";
    // Stays -1 if no GhostTruck component is found, and the check below then fails.
    double elapsed = -1;
    for (auto& c : ghost["components"])
        if (c["type"] == "GhostTruck") elapsed = c["fields"]["elapsed"].get<double>();
    ASSERT_GT(elapsed, 5);
    // Ends as the last sample not later than elapsed, given samples in time order: with times 9.8,
    // 10.0 and 10.2 and elapsed 10.1 it is the one at 10.0.
    json near;
    for (auto& s : track)
        if (s[0].get<double>() <= elapsed) near = s;
    ASSERT_FALSE(near.is_null());
    // A sample starts with its time, so its element 3 matches element 2 of a position. The
    // tolerance allows for a ghost between two samples.
    EXPECT_NEAR(ghost["position"][2].get<double>(), near[3].get<double>(), 1.0);
    EXPECT_GT(ghost["position"][2].get<double>(), objectAt(d, "Truck2")["position"][2].get<double>() + 5)
        << "the ghost drove on while this run stood still";
    int parts = 0;
    // rfind from 0 tests for a prefix. The slash leaves out the ghost itself, and each match adds
    // 1.
    for (auto& o : d["objects"]) parts += o["path"].get<std::string>().rfind("Ghost Truck/", 0) == 0;
    EXPECT_GT(parts, 5) << "the ghost carries the truck's meshes";

    // The setting turns it off.
    ASSERT_EQ(runHauler(plus(levelArgs(dir, 2, 60), {"--set", "ghost=off"}), &err), 0) << err;
    EXPECT_TRUE(objectAt(dumpOf(dir), "Ghost Truck").is_null());

    // Made by another build but replaying the same: checked once, then trusted.
    json other = kept;
    // Only the build name differs; the recorded end still holds.
    other["build"] = "another build";
    std::ofstream(best) << other.dump();
    ASSERT_EQ(runHauler(levelArgs(dir, 2, 60), &err), 0) << err;
    EXPECT_FALSE(objectAt(dumpOf(dir), "Ghost Truck").is_null());
    // The accepted file is stamped with the running build, the same one that wrote kept.
    EXPECT_EQ(json::parse(readText(best))["build"], kept["build"]);

    // Made by a build under which it ended elsewhere: discarded with a warning, never shown.
    json stale = kept;
    stale["build"] = "an older build";
    // Starts from kept again and moves the end by 3, so that replaying the input can no longer
    // arrive there.
    stale["end"]["truck"][2] = stale["end"]["truck"][2].get<double>() - 3;
    std::ofstream(best) << stale.dump();
    ASSERT_EQ(runHauler(levelArgs(dir, 2, 60), &err), 0) << err;
    json after = dumpOf(dir);
    EXPECT_TRUE(objectAt(after, "Ghost Truck").is_null());
    bool warned = false;
    // Level and text must match in the same log line.
    for (auto& l : after["log"])
        warned = warned || (l["level"] == "warning" &&
                            l["text"].get<std::string>().find("ghost of Level2 discarded") != std::string::npos);
    EXPECT_TRUE(warned);
    // The file is deleted, not just passed over for this run.
    EXPECT_FALSE(fs::exists(best));
}

}  // namespace
