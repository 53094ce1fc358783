// The level HUD end to end through `hauler --headless --touch`: the help view
// of level 1, pause and the pause menu's three ways out, the back key,
// skipping the intro, the skip offer and its dialog, the continue dialog.
#include <gtest/gtest.h>

#include <map>

#include "e2e/HaulerRun.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "support/HeadlessFixture.h"

using namespace menu_e2e;
using eng::Vec2;

namespace {

// The intro flight ends about here (5.2 s of game time at a time scale of 0.3).
constexpr int kDriving = 1060;
// The skip offer comes 7 s of game time into the level.
constexpr int kSkipOffered = 1160;

// Screen points (pointer coordinates) of HUD objects by path, as the level lays
// them out after `frames` frames with nothing pressed.
std::map<std::string, Vec2> hudPoints(int level, int frames, const std::vector<std::string>& paths) {
    // A second copy of the game, inside the test process, is used to measure the layout. It runs
    // with the same level and truck prefs as level() gives the binary, so the points found here
    // can be used as pointer positions there. It is set to touch even when the points later serve
    // a mouse run.
    testing_support::HeadlessOptions ho;
    ho.run.touch = true;
    ho.run.prefInts = {{"Level", level}, {"Truck", 2}};
    testing_support::Headless h(ho);
    h.scene("Level" + std::to_string(level));
    h.step(frames);
    eng::Camera* cam = h->find("Hud Camera")->getComponent<eng::Camera>();
    std::map<std::string, Vec2> out;
    for (const auto& p : paths) {
        // The short name is compared first and the full path decides, because names repeat: two
        // dialogs have a "Yes Button". Whether the object is active is not checked, so buttons of
        // a menu that has not been opened yet are found too.
        eng::GameObject* o = nullptr;
        for (auto& obj : h->objects())
            if (obj->name == p.substr(p.rfind('/') + 1) && obj->path() == p) o = obj.get();
        // A missing object is reported here and left out of the result. A later pts[path] then
        // inserts a value-initialised point, so failures further down the test follow from this
        // one.
        EXPECT_TRUE(o) << p;
        if (!o) continue;
        const eng::Vec3 s = cam->worldToScreenPoint(o->transform()->position());
        out[p] = {s.x, s.y};
    }
    return out;
}

// Builds an input script by chained calls. Frames count from the start of the run, and events are
// stored in call order. A temporary Taps() lives until the end of the full expression, so its
// events can be passed straight to go().
struct Taps {
    json events = json::array();
    // A tap by the first finger: down in one frame, up in the next.
    Taps& tap(int frame, Vec2 p, int finger = 0) {
        events.push_back({{"frame", frame}, {"touch", finger}, {"phase", "began"}, {"pos", {p.x, p.y}}});
        events.push_back({{"frame", frame + 1}, {"touch", finger}, {"phase", "ended"}, {"pos", {p.x, p.y}}});
        return *this;
    }
    // One phase alone, for a finger that stays down: "began" without a later "ended" holds it
    // until the run stops.
    Taps& touch(int frame, int finger, const char* phase, Vec2 p) {
        events.push_back({{"frame", frame}, {"touch", finger}, {"phase", phase}, {"pos", {p.x, p.y}}});
        return *this;
    }
    Taps& key(int frame, const char* k, bool down) {
        events.push_back({{"frame", frame}, {"key", k}, {"down", down}});
        return *this;
    }
};

// The scene and the Level pref are set to the same number. The frame count decides at which moment
// the dump is taken, so a test looks at several moments by running again from the start with a
// larger count.
std::vector<std::string> level(int n, int frames, bool touch = true) {
    std::vector<std::string> a = {"--scene", "Level" + std::to_string(n), "--pref-int", "Level=" + std::to_string(n),
                                  "--pref-int", "Truck=2", "--frames", std::to_string(frames)};
    if (touch) a.push_back("--touch");
    return a;
}

// The tests meet three values: 0.3 in the intro flight, 1 while driving, 0 under the pause menu or
// a dialog.
float timeScale(const json& d) { return d["timeScale"].get<float>(); }
// Empty as long as the run has not ended, because the pref is then missing or blank.
std::string outcome(const json& d) { return d["prefs"].value("GameOver", std::string()); }

// The pause button lies under HUD, which is inactive during a pause; the three below lie under
// Pause Menu, beside it.
const char* kPause = "Hud Camera/HUD/HUD Controls/Corner Buttons/Pause Button";
const char* kResume = "Hud Camera/Pause Menu/Resume Button";
const char* kRestart = "Hud Camera/Pause Menu/Restart Button";
const char* kMenu = "Hud Camera/Pause Menu/Main Menu Button";

}  // namespace

// active() also fails the test when the path is not in the dump. A false therefore means that the
// object exists but is inactive, here and in the tests below.
TEST(HudEndToEnd, TheHelpViewComesOnLevelOneOnlyAndATapClosesIt) {
    auto pts = hudPoints(1, kDriving, {"Hud Camera/HUD/Help View"});
    HaulerRun r("help");
    json d = r.go(level(1, kDriving + 5));
    EXPECT_TRUE(r.active("Hud Camera/HUD/Help View"));
    EXPECT_TRUE(r.active("Hud Camera/HUD/Help View/Phone Help"));
    EXPECT_FALSE(r.active("Hud Camera/HUD/Help View/Desktop Help"));
    EXPECT_EQ(r.field("Hud Camera/HUD/Help View/Phone Help/Line 4", "TextMesh", "text"), "Tap to start.");
    EXPECT_FALSE(r.active("Hud Camera/HUD/HUD Controls/Controls"));
    EXPECT_EQ(d["prefs"].value("selection", 0), 2);

    // The finger goes down at frame 1080 and up at 1081; the dump at 1100 leaves the view time to
    // close.
    d = r.go(level(1, kDriving + 40), Taps().tap(kDriving + 20, pts["Hud Camera/HUD/Help View"]).events);
    EXPECT_FALSE(r.active("Hud Camera/HUD/Help View"));
    EXPECT_TRUE(r.active("Hud Camera/HUD/HUD Controls/Controls"));

    // The desktop help tells the keys.
    r.go(level(1, kDriving + 5, false));
    EXPECT_TRUE(r.active("Hud Camera/HUD/Help View/Desktop Help"));
    // A desktop player closes it with the mouse: no taps there.
    EXPECT_EQ(r.field("Hud Camera/HUD/Help View/Desktop Help/Line 4", "TextMesh", "text"), "Click to start.");

    // Same moment as the first run, but on level 2, where no help may appear.
    r.go(level(2, kDriving + 5));
    EXPECT_FALSE(r.active("Hud Camera/HUD/Help View"));
}

TEST(HudEndToEnd, PauseStopsTimeAsksForTheAdAndEachWayOutOfTheMenuWorks) {
    auto pts = hudPoints(2, kDriving, {kPause, kResume, kRestart, kMenu});
    const int at = kDriving + 20;
    HaulerRun r("pause");
    json d = r.go(level(2, at + 10), Taps().tap(at, pts[kPause]).events);
    EXPECT_EQ(timeScale(d), 0.f);
    EXPECT_TRUE(r.active("Hud Camera/Pause Menu"));
    EXPECT_FALSE(r.active("Hud Camera/HUD"));
    EXPECT_EQ(d["prefs"].value("pausetouch", 0), 1);
    // The pause's interstitial was asked of the ad manager (none has loaded in a level started directly).
    EXPECT_EQ(logCount(d, "Interstitial is not ready yet"), 1);
    // Kept as a number because the next go() replaces the objects. The read relies on the second
    // component of Hud Camera being the one that holds mytime.
    const float clock = r.object("Hud Camera")["components"][1]["fields"]["mytime"].get<float>();

    // Resume: time runs again, the HUD is back, the menu gone.
    d = r.go(level(2, at + 40), Taps().tap(at, pts[kPause]).tap(at + 20, pts[kResume]).events);
    EXPECT_EQ(timeScale(d), 1.f);
    EXPECT_TRUE(r.active("Hud Camera/HUD"));
    EXPECT_FALSE(r.active("Hud Camera/Pause Menu"));
    // The default is the opposite of the expected value, so a missing pref fails instead of
    // passing as 0.
    EXPECT_EQ(d["prefs"].value("pausetouch", 1), 0);
    // mytime counts down. A value below the one taken during the pause shows that the clock moved
    // on after resuming.
    EXPECT_LT(r.object("Hud Camera")["components"][1]["fields"]["mytime"].get<float>(), clock);

    // Restart: the loading overlay, and two seconds later the same level from its start.
    d = r.go(level(2, at + 25), Taps().tap(at, pts[kPause]).tap(at + 20, pts[kRestart]).events);
    EXPECT_TRUE(r.active("Hud Camera/Pause Menu/Loading"));
    // Two seconds are 120 frames; the other ten let the reloaded level begin.
    d = r.go(level(2, at + 20 + 130), Taps().tap(at, pts[kPause]).tap(at + 20, pts[kRestart]).events);
    // The old run has the same scene name, so this line alone does not prove a restart. The time
    // scale below does: the old run would show 0 or 1.
    EXPECT_EQ(d["scene"], "Level2");
    EXPECT_EQ(timeScale(d), 0.3f);  // the intro flight of the fresh run
    EXPECT_FALSE(r.active("Hud Camera/Pause Menu"));

    // Main menu, with the clock running again.
    d = r.go(level(2, at + 30), Taps().tap(at, pts[kPause]).tap(at + 20, pts[kMenu]).events);
    EXPECT_EQ(d["scene"], "Main Menu");
    EXPECT_EQ(timeScale(d), 1.f);
}

TEST(HudEndToEnd, TheBackKeyAndTheMousePauseAndResumeOnTheDesktop) {
    const int at = kDriving + 20;
    HaulerRun r("back-key");
    // The points come from the touch layout, so the desktop runs need these two buttons in the
    // same place. Click holds whole pixels, hence the casts, which cut off less than one pixel.
    auto pts = hudPoints(2, kDriving, {kPause, kResume});
    auto click = [&](int frame, const char* what) {
        return Click{frame, (int)pts[what].x, (int)pts[what].y};
    };
    json m = r.go(level(2, at + 5, false), clicks({click(at, kPause)}));
    EXPECT_EQ(timeScale(m), 0.f);
    EXPECT_TRUE(r.active("Hud Camera/Pause Menu"));
    // Each go() starts the level anew, so the pause click has to be repeated before the click on
    // resume. Input is timed in frames, which keep counting while the time scale is 0.
    m = r.go(level(2, at + 15, false), clicks({click(at, kPause), click(at + 10, kResume)}));
    EXPECT_EQ(timeScale(m), 1.f);
    EXPECT_FALSE(r.active("Hud Camera/Pause Menu"));

    json d = r.go(level(2, at + 5, false), Taps().key(at, "escape", true).key(at + 1, "escape", false).events);
    EXPECT_EQ(timeScale(d), 0.f);
    EXPECT_TRUE(r.active("Hud Camera/Pause Menu"));
    // The same key does both: pressed at frame 1080 it pauses, pressed again at 1090 it resumes.
    d = r.go(level(2, at + 15, false), Taps()
                                           .key(at, "escape", true)
                                           .key(at + 1, "escape", false)
                                           .key(at + 10, "escape", true)
                                           .key(at + 11, "escape", false)
                                           .events);
    EXPECT_EQ(timeScale(d), 1.f);
    EXPECT_FALSE(r.active("Hud Camera/Pause Menu"));
    EXPECT_TRUE(r.active("Hud Camera/HUD"));
}

TEST(HudEndToEnd, SkipIntroEndsTheFlightAtOnce) {
    // Frame 300 is well inside the intro, which lasts about 5.2 / 0.3 * 60 = 1040 frames. At frame
    // 320 the time scale would still be 0.3 without the skip.
    auto pts = hudPoints(2, 300, {"Hud Camera/HUD/Skip Button"});
    for (bool touch : {true, false}) {
        HaulerRun r(touch ? "skip-intro-touch" : "skip-intro-mouse");
        json input = touch ? Taps().tap(300, pts["Hud Camera/HUD/Skip Button"]).events
                           : clicks({{300, (int)pts["Hud Camera/HUD/Skip Button"].x,
                                      (int)pts["Hud Camera/HUD/Skip Button"].y}});
        json d = r.go(level(2, 320, touch), input);
        EXPECT_EQ(timeScale(d), 1.f) << touch;
        EXPECT_EQ(d["prefs"].value("selection", 0), 1) << touch;
        EXPECT_EQ(d["prefs"].value("selectionOn", 1), 0) << touch;
        EXPECT_FALSE(r.active("Hud Camera/HUD/Skip Button")) << touch;
        // The press and the release together must count as one skip.
        EXPECT_EQ(logCount(d, "skip"), 1) << touch;
    }
}

TEST(HudEndToEnd, TheSkipOfferOpensItsDialogYesSkipsNoResumesAndLevelTwentyHasNone) {
    const std::string button = "Hud Camera/Skip Level GamePlay/Skip Level Button";
    const std::string yes = "Hud Camera/Skip Level GamePlay/Skip Level Dialog/Skip Level Dialog Panel/Yes Button";
    const std::string no = "Hud Camera/Skip Level GamePlay/Skip Level Dialog/Skip Level Dialog Panel/No Button";
    // The intro uses 5.2 of the 7 seconds in 1040 frames; the remaining 1.8 s at full speed take
    // 108 more. The offer is thus due near frame 1148, and kSkipOffered leaves it about 12 frames
    // to spare.
    auto pts = hudPoints(2, kSkipOffered, {button, yes, no});
    HaulerRun r("skip-level");
    json d = r.go(level(2, kSkipOffered + 10), Taps().tap(kSkipOffered, pts[button]).events);
    EXPECT_EQ(timeScale(d), 0.f);
    EXPECT_TRUE(r.active("Hud Camera/Skip Level GamePlay/Skip Level Dialog"));

    d = r.go(level(2, kSkipOffered + 30), Taps().tap(kSkipOffered, pts[button]).tap(kSkipOffered + 15, pts[no]).events);
    EXPECT_EQ(timeScale(d), 1.f);
    EXPECT_FALSE(r.active("Hud Camera/Skip Level GamePlay/Skip Level Dialog"));
    EXPECT_EQ(outcome(d), "");

    auto args = level(2, kSkipOffered + 30);
    // With level 2 as the highest unlocked one, skipping it must raise the pref to 3.
    args.insert(args.end(), {"--pref-int", "UnlockedLevel=2"});
    d = r.go(args, Taps().tap(kSkipOffered, pts[button]).tap(kSkipOffered + 15, pts[yes]).events);
    EXPECT_EQ(outcome(d), "LevelSkipped");
    EXPECT_EQ(d["scene"], "Game Over");
    EXPECT_EQ(d["prefs"].value("UnlockedLevel", 0), 3);
    // A skipped level earns nothing; the default of -1 keeps a missing pref from passing as 0.
    EXPECT_EQ(d["prefs"].value("Earning", -1), 0);

    d = r.go(level(20, kSkipOffered + 200));
    bool offered = false;
    // Searched by hand, because active() would report a failure for a path that is not in the
    // dump, and absence is what is expected here.
    for (auto& o : d["objects"]) offered |= o["path"].get<std::string>().find("Skip Level Button") != std::string::npos;
    EXPECT_FALSE(offered);
}

TEST(HudEndToEnd, AStuckTruckIsOfferedToContinueYesPutsItBackNoEndsTheRun) {
    const char* gas = "Hud Camera/HUD/HUD Controls/Controls/Right Controls/Race Button";
    const std::string yes = "Hud Camera/Continue Dialog/Continue Dialog Panel/Yes Button";
    const std::string no = "Hud Camera/Continue Dialog/Continue Dialog Panel/No Button";
    auto pts = hudPoints(2, kDriving, {gas, yes, no});
    // The accelerator held in neutral: the engine roars, the truck stands.
    const int at = kDriving + 20, offered = at + 4 * 60 + 10;
    Taps hold;
    // Finger 0 goes down at frame 1080 and is not lifted. The dump at 1080 + 240 + 10 = 1330 must
    // already show the dialog.
    hold.touch(at, 0, "began", pts[gas]);
    HaulerRun r("continue");
    json d = r.go(level(2, offered), hold.events);
    EXPECT_TRUE(r.active("Hud Camera/Continue Dialog"));
    EXPECT_FALSE(r.active("Hud Camera/HUD/HUD Controls/Controls"));
    EXPECT_EQ(timeScale(d), 0.f);
    EXPECT_EQ(logCount(d, "continue offered: stuck"), 1);

    // Yes: the finger comes off the pedal, a tap on yes; the truck is back at its respawn point, driving on.
    Taps yesRun = hold;
    // The tap on yes uses finger 0 again, so that finger has to leave the pedal first: up at 1335,
    // down on the button at 1340. yesRun is a copy, which leaves hold unchanged for the run that
    // answers no.
    yesRun.touch(offered + 5, 0, "ended", pts[gas]).tap(offered + 10, pts[yes]);
    d = r.go(level(2, offered + 20), yesRun.events);
    EXPECT_FALSE(r.active("Hud Camera/Continue Dialog"));
    EXPECT_TRUE(r.active("Hud Camera/HUD/HUD Controls/Controls"));
    EXPECT_EQ(timeScale(d), 1.f);
    EXPECT_EQ(outcome(d), "");
    json truck = r.object("Truck2");
    json spawn;
    // The respawn point is read from the same dump as the truck's position, and its component is
    // found by type, not by index.
    for (auto& c : truck["components"])
        if (c["type"] == "DriveScript") spawn = c["fields"]["spawnPoint"];
    // Without a DriveScript, spawn stays null and reading floats from it would throw, so the test
    // stops here.
    ASSERT_TRUE(spawn.is_array());
    // The tolerance on each axis allows for the few frames the truck has been free to move since
    // the tap.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(truck["position"][i].get<float>(), spawn[i].get<float>(), 0.3f) << i;

    // No: the run ends as a crash.
    Taps noRun = hold;
    noRun.touch(offered + 5, 0, "ended", pts[gas]).tap(offered + 10, pts[no]);
    d = r.go(level(2, offered + 20), noRun.events);
    EXPECT_EQ(outcome(d), "Crash");
    EXPECT_EQ(d["scene"], "Game Over");
    // The dialog had stopped time; the scene after it must not start frozen.
    EXPECT_EQ(timeScale(d), 1.f);
}
