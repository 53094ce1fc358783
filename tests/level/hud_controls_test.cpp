// The HUD's controls in a real level scene: the gear, the accelerator and
// brake buttons, bad touches, pause and resume, the camera and horn buttons,
// the help view of level 1, and the continue dialog of a tipped truck.
#include <gtest/gtest.h>

#include "ads/SDKVeltoCore.h"
#include "controls/Rotation.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"
#include "vehicle/DriveScript.h"

using namespace eng;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// Plays real level scenes through the HUD with injected touches or keys and checks the truck, the
// HUD objects, the prefs and the time scale. LevelHud loads a level with these touch options and
// skips its intro; it turns the position of a HUD object into a screen point, so a touch lands on
// the button itself. Injected input takes effect only in the frames stepped afterwards. Pause,
// resume and the answers to the continue dialog are partly called directly on the script.
HeadlessOptions phone() {
    HeadlessOptions o;
    o.run.touch = true;
    o.run.prefInts = {{"Truck", 2}};
    return o;
}

// A level by touch, its intro skipped.
struct LevelHud {
    // Declared first because the constructor needs the engine; hud and cam are borrowed from its
    // scene.
    Headless h{phone()};
    HudCameraScript* hud = nullptr;
    Camera* cam = nullptr;
    explicit LevelHud(int level = 2) {
        // The level has to be in the prefs before the scene loads, as the HUD sets itself up from
        // it. The frames after loading let the scripts start, and those after SkipBtn let driving
        // begin.
        h->prefs().setInt("Level", level);
        EXPECT_TRUE(h.scene("Level" + std::to_string(level)));
        h.step(2);
        hud = h->find("Hud Camera")->getComponent<HudCameraScript>();
        cam = hud->HudCamera.get();
        hud->SkipBtn();
        h.step(3);
    }
    DriveScript* ds() { return hud->driveScript.get(); }
    // Worked out anew on each call, so the point is right even if the camera or the button has
    // moved. The depth is dropped.
    Vec2 on(const Ref<GameObject>& o) {
        const Vec3 s = cam->worldToScreenPoint(o->transform()->position());
        return {s.x, s.y};
    }
    void finger(int id, TouchPhase ph, Vec2 p, int frames = 1) {
        h->input().injectTouch(id, ph, p);
        h.step(frames);
    }
    // Began and Ended fall in separate frames, so the HUD sees a press and then a release.
    void tap(const Ref<GameObject>& o, int id = 0) {
        finger(id, TouchPhase::Began, on(o));
        finger(id, TouchPhase::Ended, on(o));
    }
    bool sprite(const Ref<GameObject>& o, const char* path) {
        return o->getComponent<SpriteRenderer>()->sprite == h->resources().texture(path);
    }
};

}  // namespace

TEST(HudControls, TheGearStartsInNeutralAndEachTapMovesItOn) {
    LevelHud l;
    EXPECT_FLOAT_EQ(l.hud->direction, 0);
    // The order is neutral, forward, reverse, neutral; the fourth tap shows that it wraps round.
    // The picture numbers do not follow that order: Gear2 is neutral and Gear3 reverse.
    const struct { float dir; const char* sprite; } steps[] = {
        {1, "2D/GamePlay/Gear1"}, {-1, "2D/GamePlay/Gear3"}, {0, "2D/GamePlay/Gear2"}, {1, "2D/GamePlay/Gear1"}};
    for (auto s : steps) {
        l.tap(l.hud->gearButton);
        EXPECT_FLOAT_EQ(l.hud->direction, s.dir);
        EXPECT_TRUE(l.sprite(l.hud->gearButton, s.sprite)) << s.sprite;
    }
    EXPECT_EQ(l.h->log().count("touchEndFunctions:Gear Button"), 4);
}

TEST(HudControls, TheAcceleratorFollowsTheGearAndAnyHandledReleaseLetsGo) {
    // The throttle equals the gear, so neutral gives 0 although raceOn is set. Only the forward
    // gear also sets isGo, which pushes the truck.
    const struct { float gear, throttle; bool push; } gears[] = {{0, 0, false}, {1, 1, true}, {-1, -1, false}};
    for (auto g : gears) {
        // A fresh level for each gear keeps the speed from one round out of the next.
        LevelHud l;
        l.hud->direction = g.gear;
        l.finger(0, TouchPhase::Began, l.on(l.hud->raceButton), 3);
        EXPECT_FLOAT_EQ(l.ds()->accelerator, g.throttle) << g.gear;
        EXPECT_TRUE(l.ds()->raceOn) << g.gear;
        EXPECT_EQ(l.hud->isGo, g.push) << g.gear;
        EXPECT_TRUE(l.sprite(l.hud->raceButton, "2D/GamePlay/Race1"));
        if (g.push) {
            EXPECT_GT(l.ds()->speed, 0) << "the forward push";
        }
        // Slid over the brake and lifted there: throttle and brake both let go.
        l.finger(0, TouchPhase::Moved, l.on(l.hud->breakButton));
        l.finger(0, TouchPhase::Ended, l.on(l.hud->breakButton));
        EXPECT_FALSE(l.ds()->raceOn) << g.gear;
        EXPECT_FLOAT_EQ(l.ds()->accelerator, 0);
        EXPECT_FALSE(l.hud->isGo);
        EXPECT_TRUE(l.sprite(l.hud->raceButton, "2D/GamePlay/Race"));
    }
}

TEST(HudControls, BadTouchesNeverCrashNorLeaveAPedalDown) {
    LevelHud l;
    l.hud->direction = 1;
    // The brake held by the first finger, the accelerator by a second.
    l.finger(0, TouchPhase::Began, l.on(l.hud->breakButton));
    l.finger(1, TouchPhase::Began, l.on(l.hud->raceButton));
    EXPECT_GT(l.ds()->brake, 0);
    EXPECT_TRUE(l.ds()->raceOn);
    // An end without a beginning, touches far off the screen, more fingers than hands have.
    l.finger(9, TouchPhase::Ended, {640, 360});
    // Fourteen extra fingers in a single frame, with x running from -40000 to -92000.
    for (int i = 10; i < 24; ++i) l.h->input().injectTouch(i, TouchPhase::Began, {-4000.f * i, 1e7f});
    l.h.step();
    for (int i = 10; i < 24; ++i) l.h->input().injectTouch(i, TouchPhase::Moved, {1e9f, -1e9f});
    l.h.step();
    for (int i = 10; i < 24; ++i) l.h->input().injectTouch(i, TouchPhase::Ended, {1e9f, -1e9f});
    l.h.step();
    EXPECT_TRUE(l.ds()->raceOn) << "a stray finger is not a release";

    // A pause while both are held; the fingers come off behind the pause menu.
    l.hud->pauseFunction();
    l.h.step();
    // Both fingers come off far from any button while the game is paused, so freeing the pedals
    // must not depend on a release over them.
    l.finger(1, TouchPhase::Ended, {5000, 5000});
    l.finger(0, TouchPhase::Ended, {-5000, -5000});
    l.hud->resumeFunction();
    l.h.step(2);
    EXPECT_FALSE(l.ds()->raceOn);
    EXPECT_FLOAT_EQ(l.ds()->accelerator, 0);
    EXPECT_FLOAT_EQ(l.ds()->brake, 0);
    EXPECT_TRUE(l.sprite(l.hud->raceButton, "2D/GamePlay/Race"));
    EXPECT_TRUE(l.sprite(l.hud->breakButton, "2D/GamePlay/Break"));
    EXPECT_FLOAT_EQ(l.h->timeScale(), 1);
}

TEST(HudControls, PauseStopsTimeAsksForThePauseAdAndResumeLeavesTheSkipOfferHidden) {
    LevelHud l;
    // The skip offer appears only after some seconds of driving, and the test needs it on screen
    // before the pause.
    l.h.stepSeconds(7.5);
    ASSERT_TRUE(l.hud->skiplevel) << "the skip offer came";
    // The flag is static and would carry over into other tests, so it is on only for the tap that
    // asks for the ad.
    SDKVeltoCore::isTest = true;
    l.tap(l.hud->pauseButton);
    SDKVeltoCore::isTest = false;
    EXPECT_FLOAT_EQ(l.h->timeScale(), 0);
    EXPECT_EQ(l.h->log().count("showInterstitialAD:4"), 1);
    EXPECT_FALSE(l.hud->hudObj->activeSelf());
    EXPECT_TRUE(l.hud->pauseMenu->activeSelf());
    EXPECT_FALSE(l.hud->skiplevel->activeSelf());
    EXPECT_GT(l.ds()->brake, 0) << "the truck is held";
    const float clock = l.hud->mytime;
    // Frames still run while paused, but with a time scale of 0 the level clock must not move.
    l.h.step(30);
    EXPECT_FLOAT_EQ(l.hud->mytime, clock);

    l.hud->resumeFunction();
    l.h.step();
    EXPECT_FLOAT_EQ(l.h->timeScale(), 1);
    EXPECT_TRUE(l.hud->hudObj->activeSelf());
    EXPECT_FALSE(l.hud->pauseMenu->activeSelf());
    // The offer was showing before the pause, but resuming must not bring it back.
    EXPECT_FALSE(l.hud->skiplevel->activeSelf());
    EXPECT_FLOAT_EQ(l.ds()->brake, 0);
    EXPECT_EQ(l.h->prefs().getInt("pausetouch"), 0);
}

TEST(HudControls, TheCameraButtonCyclesFourViewsAndTheHornSoundsWhileHeld) {
    LevelHud l;
    // The view starts at 0, so the first tap gives 1 and the fourth returns to 0.
    for (int want : {1, 2, 3, 0}) {
        l.tap(l.hud->cameraButton);
        EXPECT_EQ(l.h->prefs().getInt("cam"), want);
    }
    l.h->prefs().setInt("cam", 4);  // the finish flight
    l.tap(l.hud->cameraButton);
    EXPECT_EQ(l.h->prefs().getInt("cam"), 4);
    // Four taps through the cycle and the one without effect: a touch is logged even when the view
    // stays.
    EXPECT_EQ(l.h->log().count("cam touched"), 5);

    l.finger(0, TouchPhase::Began, l.on(l.hud->hornButton), 3);
    auto horn = l.hud->Truck->getComponents<AudioSource>();
    bool playing = false;
    // The truck carries more than one sound source, so the horn is recognised by its clip.
    for (auto* s : horn) playing |= s->clip == l.hud->hornClip && s->isPlaying() && s->loop;
    EXPECT_TRUE(playing);
    // The finger slides away and is lifted over another button, which must silence the horn all
    // the same.
    l.finger(0, TouchPhase::Moved, l.on(l.hud->gearButton));
    l.finger(0, TouchPhase::Ended, l.on(l.hud->gearButton));
    playing = false;
    for (auto* s : horn) playing |= s->clip == l.hud->hornClip && s->isPlaying();
    EXPECT_FALSE(playing);
}

TEST(HudControls, LevelOnesHelpViewComesOnceEvenWhenDrivingBeginsAgain) {
    LevelHud l(1);
    l.h.step();
    ASSERT_TRUE(l.hud->helpView->activeSelf());
    EXPECT_FALSE(l.hud->controls->activeSelf());
    // "selection" holds 2 while the help view waits for a tap.
    EXPECT_EQ(l.h->prefs().getInt("selection"), 2);
    l.tap(l.hud->helpView);
    EXPECT_FALSE(l.hud->helpView->activeSelf());
    EXPECT_TRUE(l.hud->controls->activeSelf());
    // A slow-motion stretch hands "selection" back as 1.
    l.h->prefs().setInt("selection", 1);
    l.h.step(3);
    EXPECT_FALSE(l.hud->helpView->activeSelf());
}

TEST(HudControls, ATruckOnItsSideIsOfferedToContinueAndYesPutsItBackUpright) {
    LevelHud l;
    DriveScript* ds = l.ds();
    // Copied before the truck is moved, so the final position can be measured against it.
    const Vec3 spawn = ds->spawnPoint;
    l.h.step(30);
    // Rolled onto its side a little further on.
    Transform* t = ds->transform();
    t->setPosition(spawn + Vec3{0, 1.5f, 6});
    // The roll stands on the right of the product, so it turns the truck about its own long axis
    // whichever way the spawn faces.
    t->setRotation(ds->spawnPointRotation * math::euler(0, 0, 90));
    // The tipped truck gets 90 frames before the dialog is checked; the fallen one in the next
    // test needs only two.
    l.h.step(90);
    GameObject* dialog = l.hud->panel->transform()->parent()->gameObject();
    ASSERT_TRUE(dialog->activeSelf());
    EXPECT_EQ(l.h->log().count("continue offered: tipped"), 1);
    EXPECT_FLOAT_EQ(l.h->timeScale(), 0);
    l.hud->YesButton();
    l.h.step(2);
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_FLOAT_EQ(l.h->timeScale(), 1);
    EXPECT_LT(math::magnitude(t->position() - spawn), 0.5f);
    // The y of the up vector is the cosine of the tilt, so above 0.95 means less than about 18
    // degrees.
    EXPECT_GT(t->up().y, 0.95f);
    // No second offer while it stands.
    l.h.step(120);
    EXPECT_FALSE(dialog->activeSelf());
}

TEST(HudControls, ATruckThatFellBelowTheRoadIsOfferedAndNoEndsTheRunAsACrash) {
    LevelHud l;
    DriveScript* ds = l.ds();
    ds->transform()->setPosition(ds->spawnPoint + Vec3{0, -20, 0});
    l.h.step(2);
    EXPECT_EQ(l.h->log().count("continue offered: fallen"), 1);
    l.hud->NoButton();
    l.h.step();
    EXPECT_EQ(l.h->prefs().getString("GameOver"), "Crash");
    // Refusing must set the time scale back to 1 as well, or whatever follows would stand still.
    EXPECT_FLOAT_EQ(l.h->timeScale(), 1);
}

namespace {

HeadlessOptions desktop() {
    HeadlessOptions o;
    o.run.prefInts = {{"Truck", 2}};
    return o;
}

}  // namespace

// LevelHud always sets up touch, so this test builds its own level. Keys stay down until their
// release is injected, and the badge falls back to neutral when neither driving key is held.
TEST(HudControls, OnTheDesktopTheGearBadgeShowsWhereTheKeysDriveAndTheWheelFollowsTheSteeringKeys) {
    Headless h{desktop()};
    h->prefs().setInt("Level", 2);
    ASSERT_TRUE(h.scene("Level2"));
    h.step(2);
    auto* hud = h->find("Hud Camera")->getComponent<HudCameraScript>();
    hud->SkipBtn();
    h.step(3);
    auto gear = [&](const char* path) {
        return hud->gearButton->getComponent<SpriteRenderer>()->sprite == h->resources().texture(path);
    };
    EXPECT_TRUE(gear("2D/GamePlay/Gear2"));
    h->input().injectKey(key::Up, true);
    h.step();
    EXPECT_TRUE(gear("2D/GamePlay/Gear1"));
    h->input().injectKey(key::Up, false);
    h->input().injectKey(key::Down, true);
    h.step();
    EXPECT_TRUE(gear("2D/GamePlay/Gear3"));
    h->input().injectKey(key::Down, false);
    h.step();
    EXPECT_TRUE(gear("2D/GamePlay/Gear2"));

    Rotation* rot = nullptr;
    for (auto& o : h->objects())
        if (auto* r = o->getComponent<Rotation>()) rot = r;
    ASSERT_TRUE(rot);
    DriveScript* ds = hud->driveScript.get();
    h->input().injectKey(key::Left, true);
    h.step(20);
    // Left is negative for both the drawn wheel and the steering angle.
    EXPECT_LT(rot->total, -20) << "the drawn wheel turns left";
    EXPECT_LT(ds->GetCollider(0)->steerAngle, 0) << "and so do the truck's front wheels";
    h->input().injectKey(key::Left, false);
    // After 40 frames without a key the drawn wheel is back at exactly 0, while the front wheels
    // only have to be within 0.01 of straight.
    h.step(40);
    EXPECT_FLOAT_EQ(rot->total, 0);
    EXPECT_NEAR(ds->GetCollider(0)->steerAngle, 0, 0.01f);
}
