// A level run end to end through `hauler --headless`: the intro, a drive to
// the finish, an obstacle hit, and the clock running out.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/level_autodriver.h"
#include "support/HeadlessFixture.h"

using json = nlohmann::json;
using namespace level_e2e;
using testing_support::readText;
using testing_support::runHauler;
using testing_support::tempDir;

namespace {

json runLevel(const std::string& name, int level, int truck, long long frames, const json& script = json(),
              std::vector<std::string> more = {}) {
    const std::string dir = tempDir(name);
    std::string input;
    if (!script.is_null()) {
        input = dir + "/input.json";
        std::ofstream(input) << script.dump();
    }
    auto args = runArgs(level, truck, frames, dir, input);
    args.insert(args.end(), more.begin(), more.end());
    std::string err;
    EXPECT_EQ(runHauler(args, &err), 0) << err;
    return json::parse(readText(dir + "/dump.json"));
}

const json* object(const json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// A field of an object; null (and a failure) when there is no such object.
json objectField(const json& dump, const std::string& path, const char* field) {
    const json* o = object(dump, path);
    EXPECT_TRUE(o) << "no object " << path;
    return o ? (*o)[field] : json();
}

const json* component(const json& dump, const std::string& path, const std::string& type) {
    if (const json* o = object(dump, path))
        for (auto& c : (*o)["components"])
            if (c["type"] == type) return &c["fields"];
    return nullptr;
}

std::string prefString(const json& dump, const char* key) {
    return dump["prefs"].contains(key) ? dump["prefs"][key].get<std::string>() : "";
}
int prefInt(const json& dump, const char* key) { return dump["prefs"].value(key, 0); }

// The run asked for the results screen: it is there, or the engine said it has no such scene.
bool askedForGameOver(const json& dump) {
    if (dump["scene"] == "Game Over") return true;
    for (auto& l : dump["log"])
        if (l["source"] == "engine" && l["text"].get<std::string>().find("Game Over") != std::string::npos) return true;
    return false;
}

// The run's star count for the whole seconds left on a 300 s clock.
int starsFor(int secondsLeft) {
    const float b = secondsLeft / 300.f;
    if (b > 0.9f) return 0;
    if (b >= 0.5f) return 3;
    if (b >= 0.3f) return 2;
    return b > 0 ? 1 : 0;
}

}  // namespace

TEST(LevelRun, IntroCirclesTheTruckInSlowMotionThenDrivingBegins) {
    // 5.2 s of game time at a time scale of 0.3 is about 1040 frames of 1/60 s.
    json during = runLevel("intro-a", 1, 2, 1000);
    EXPECT_FLOAT_EQ(during["timeScale"].get<float>(), 0.3f);
    EXPECT_EQ(prefInt(during, "selection"), 0);
    EXPECT_EQ(prefInt(during, "selectionOn"), 1);
    const json* hud = component(during, "Hud Camera", "HudCameraScript");
    ASSERT_TRUE(hud);
    EXPECT_EQ((*hud)["mytime"], 300);  // the clock holds during the flight
    EXPECT_EQ((*hud)["lifes"], 1);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(objectField(during, "Truck" + std::to_string(i), "active"), i == 2) << i;
    EXPECT_NEAR(during["time"].get<double>() - 1000.0 / 60 * 0.3, 0, 0.05);

    json after = runLevel("intro-b", 1, 2, 1060);
    EXPECT_FLOAT_EQ(after["timeScale"].get<float>(), 1.0f);
    // Level 1 opens its help view as driving begins, which marks "selection" 2.
    EXPECT_EQ(prefInt(after, "selection"), 2);
    EXPECT_EQ(objectField(after, "Hud Camera/HUD/Help View", "active"), true);
    EXPECT_EQ(prefInt(after, "selectionOn"), 0);
    EXPECT_EQ(prefInt(after, "cam"), 0);
    const json* hudAfter = component(after, "Hud Camera", "HudCameraScript");
    ASSERT_TRUE(hudAfter);
    EXPECT_LT((*hudAfter)["mytime"].get<float>(), 300);
    EXPECT_EQ(objectField(after, "Hud Camera/HUD/Skip Button", "active"), false);
    EXPECT_EQ(objectField(after, "Truck2/Rig/Parasuit", "active"), false);
}

TEST(LevelRun, DrivingTheCourseReachesTheFinish) {
    DriveOptions o;
    o.level = 1;
    o.truck = 2;
    DriveResult r = drive(o);
    ASSERT_EQ(r.outcome, "LevelComplete") << "the driver did not finish; frames " << r.frames;
    ASSERT_GT(r.finishFrame, 0);
    EXPECT_LT(r.firstHitFrame, 0) << "the driving line touched an obstacle";

    json d = runLevel("drive", 1, 2, r.endFrame, r.script);
    EXPECT_EQ(prefString(d, "GameOver"), "LevelComplete");
    const int left = prefInt(d, "Time");
    EXPECT_GT(left, 150);
    EXPECT_LT(left, 290);
    EXPECT_EQ(prefInt(d, "Earning"), 150);
    EXPECT_EQ(prefInt(d, "star"), starsFor(left));
    EXPECT_TRUE(askedForGameOver(d));
    // Respawn points passed on the way, and the slow-motion view came and went.
    int spawns = 0;
    for (auto& l : d["log"]) spawns += l["text"] == "Spawn";
    EXPECT_GE(spawns, 2);

    EXPECT_NE(prefInt(d, "cam"), 0);  // the finish view
}

TEST(LevelRun, AnObstacleEndsACareerRunAsACrashASecondLater) {
    DriveOptions o;
    o.line = lineIntoFirstObstacle(1);
    DriveResult r = drive(o);
    ASSERT_GT(r.firstHitFrame, 0);
    ASSERT_EQ(r.outcome, "Crash");
    // The life goes one second of game time after the hit; the crash shows in the next frame.
    EXPECT_NEAR((r.endFrame - r.firstHitFrame) / 60.0, 1.0, 0.05);

    json before = runLevel("crash-a", 1, 2, r.firstHitFrame + 50, r.script);
    EXPECT_EQ(prefInt(before, "shake"), 1);
    EXPECT_EQ(prefString(before, "GameOver"), "");
    json after = runLevel("crash-b", 1, 2, r.endFrame, r.script);
    EXPECT_EQ(prefString(after, "GameOver"), "Crash");
    EXPECT_EQ(prefInt(after, "star"), 0);
    EXPECT_EQ(prefInt(after, "Earning"), 0);
    EXPECT_TRUE(askedForGameOver(after));
}

TEST(LevelRun, AnObstacleCostsOneOfTenLivesInFreeMode) {
    DriveOptions o;
    o.level = 0;
    o.followLine = false;
    o.maxFrames = 2400;
    DriveResult r = drive(o);
    ASSERT_GT(r.firstHitFrame, 0);
    json d = runLevel("free", 0, 2, r.firstHitFrame + 90, r.script);
    const json* hud = component(d, "Hud Camera", "HudCameraScript");
    ASSERT_TRUE(hud);
    EXPECT_EQ((*hud)["lifes"], 9);
    EXPECT_EQ(prefString(d, "GameOver"), "");
    const json* lives = component(d, "Hud Camera/HUD/Lives/Lives", "TextMesh");
    ASSERT_TRUE(lives);
    EXPECT_EQ((*lives)["text"], " x 9");
}

TEST(LevelRun, WaitingOutTheClockIsTimeUp) {
    // Ten frames a second: the intro (5.2 s at 0.3) and 300 s of clock.
    json d = runLevel("timeup", 1, 2, 175 + 3000 + 5, json(), {"--dt", "0.1"});
    EXPECT_EQ(prefString(d, "GameOver"), "TimeUp");
    EXPECT_EQ(prefInt(d, "Earning"), 0);
    EXPECT_EQ(prefInt(d, "Time"), 0);
    EXPECT_EQ(prefInt(d, "star"), 0);
    EXPECT_TRUE(askedForGameOver(d));
}

// Free mode's finish can be found within its clock by a careful driver on
// the right lane, without touching an obstacle; trash cans on the line go
// away under the truck. (The career levels: career_test.cpp.)
TEST(LevelCourses, FreeModeIsDrivableWithinItsTime) {
    DriveOptions o;
    o.level = 0;
    o.truck = 1;
    o.maxFrames = 1045 + 60 * 300;
    DriveResult r = drive(o);
    EXPECT_EQ(r.outcome, "LevelComplete") << "after " << r.frames << " frames";
    EXPECT_LT(r.firstHitFrame, 0) << "hit an obstacle at frame " << r.firstHitFrame;
    EXPECT_GE(r.trashCansGone, 1);
    EXPECT_GT(r.timeLeft, 0);
    std::printf("Level0: %d s left of 300\n", r.timeLeft);
}
