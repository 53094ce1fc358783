// The truck controller on the real trucks: torque, brakes, lights, limits,
// the ground ray, contacts with obstacles and the finish, respawn points,
// the slow-motion trigger, and how each truck drives with the keyboard.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"
#include "vehicle/DriveScript.h"

using namespace eng;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// A long flat road, the HUD, and one truck made active on it.
std::string truckScene(int n, const std::string& extra = "") {
    // The road's top is at y = 0 and it runs from z = -200 to 1000, with the truck at z = 0. The
    // extra objects are pasted in after the truck, so the text must start with a comma.
    return R"({"objects": [
      {"name": "Road", "position": [0, -0.5, 400], "scale": [60, 1, 1200], "components": [{"type": "BoxCollider"}]},
      {"name": "Hud Camera", "tag": "Hud Camera", "components": [{"type": "HudCameraScript", "Mirror": "mirror"}],
       "children": [{"name": "Mirror", "id": "mirror", "active": false}]},
      {"template": "Trucks/Truck)" + std::to_string(n) + R"(", "name": "Truck", "position": [0, 3.3, 0]})" + extra + R"(
    ]})";
}

// Fixture for one truck. The preferences are written before the scene loads, and one frame runs
// before the test body so that the scripts are set up. The pointers refer to objects owned by h.
struct Truck {
    Headless h;
    DriveScript* ds = nullptr;
    HudCameraScript* hud = nullptr;
    Rigidbody* rb = nullptr;
    Truck(int n, bool keyboard, int level = 1, const std::string& extra = "") : h(options(keyboard)) {
        h->prefs().setInt("Truck", n);
        h->prefs().setInt("Level", level);
        h->prefs().setInt("selection", 1);
        h->prefs().setInt("selectionOn", 0);
        h.load(truckScene(n, extra));
        ds = h->find("Truck")->getComponent<DriveScript>();
        hud = h->find("Hud Camera")->getComponent<HudCameraScript>();
        rb = h->find("Truck")->getComponent<Rigidbody>();
        h.step();
    }
    // Touch mode leaves the controller's fields to the test, which sets accelerator and steer
    // itself; keyboard mode lets injected keys drive. It is static because it is called while h is
    // still being constructed.
    static HeadlessOptions options(bool keyboard) {
        HeadlessOptions o;
        o.run.touch = !keyboard;
        return o;
    }
    WheelCollider* wheel(int i) { return ds->GetCollider(i); }
    float speed() { return glm::length(rb->velocity()); }
    // Counts over everything recorded so far, not since the last call.
    int vibrations() {
        int n = 0;
        for (auto& c : h->platform().calls()) n += c.call == "vibrate";
        return n;
    }
    GameObject* obj(const std::string& name) { return h->find(name); }
    // A part of the truck, active or not.
    bool partActive(const std::string& name) {
        Transform* t = h->find("Truck")->transform()->find("Rig/" + name);
        EXPECT_TRUE(t) << name;
        // A missing part is reported as a failure and read as inactive, instead of being
        // dereferenced.
        return t && t->gameObject()->activeSelf();
    }
    // Contacts and triggers as the physics reports them.
    void hit(const std::string& tag) {
        // The handler is called directly with an object that has a tag but no shape or contact
        // points, so the test picks the exact moment of the hit and the physics plays no part.
        GameObject* o = h->createObject("Contact");
        o->tag = tag;
        Collision c;
        c.gameObject = o;
        c.colliderObject = o;
        ds->onCollisionEnter(c);
    }
    // The collider is returned for the test to hand to onTriggerEnter or onTriggerExit itself.
    Collider* trigger(const std::string& name, Vec3 pos = {}) {
        GameObject* o = h->createObject(name);
        o->transform()->setPosition(pos);
        auto* box = o->addComponent<BoxCollider>();
        box->isTrigger = true;
        return box;
    }
};

}  // namespace

TEST(DriveScript, EnginePowerByTruckNumber) {
    // Trucks 1 to 4 scale the base of 30 by 2, 2.2, 2.8 and 2.8. The other numbers tried, 5 and 6
    // as well as 0 and 9, get the base unchanged.
    const std::pair<int, float> cases[] = {{1, 60}, {2, 66}, {3, 84}, {4, 84}, {5, 30}, {6, 30}, {0, 30}, {9, 30}};
    for (auto [n, p] : cases) EXPECT_EQ(DriveScript::enginePowerFor(n, 30), p) << n;
    EXPECT_EQ(DriveScript::roadSpeed(0.5f, 100), 18.f);
}

TEST(DriveScript, ControlsBecomeTorqueLightsAndBrakes) {
    Truck t(2, false);
    EXPECT_EQ(t.ds->enginePower, 66);
    t.ds->engineStart = 1;
    t.ds->accelerator = 1;
    t.h.step();
    EXPECT_EQ(t.ds->GetMotorTorque(), 66);
    EXPECT_EQ(t.wheel(3)->motorTorque, 66);
    EXPECT_EQ(t.wheel(0)->motorTorque, 0);  // front wheels only steer

    t.ds->accelerator = -1;
    t.h.step();
    EXPECT_TRUE(t.partActive("ReverseLights"));
    EXPECT_TRUE(t.partActive("RevSound"));
    // 0 comes first, straight after reversing, to show that letting go is enough to turn the
    // lights and the sound off.
    for (float a : {0.f, 1.f}) {
        t.ds->accelerator = a;
        t.h.step();
        EXPECT_FALSE(t.partActive("ReverseLights")) << a;
        EXPECT_FALSE(t.partActive("RevSound")) << a;
    }

    // Braking wins over the accelerator.
    t.ds->applyBreak();
    // The accelerator is still 1 from the loop above, so a torque of 0 after this frame comes from
    // the brake alone.
    t.h.step();
    EXPECT_FLOAT_EQ(t.ds->brake, 0.1f * t.rb->mass);
    // Unlike the drive, the brake acts on all four wheels, each with the full value of a tenth of
    // the mass.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(t.wheel(i)->brakeTorque, t.ds->brake) << i;
    EXPECT_EQ(t.ds->GetMotorTorque(), 0);
    EXPECT_TRUE(t.partActive("TailLights"));
    t.ds->releaseBreak();
    t.h.step();
    EXPECT_EQ(t.wheel(0)->brakeTorque, 0);
    EXPECT_FALSE(t.partActive("TailLights"));

    // Steering turns the front colliders and the visible pivots.
    t.ds->steer = 12;
    t.h.step();
    EXPECT_EQ(t.wheel(0)->steerAngle, 12);
    EXPECT_EQ(t.wheel(1)->steerAngle, 12);
    // The visible pivot must follow the collider's angle, or the wheel would be drawn straight
    // while the truck turns.
    EXPECT_NEAR(t.ds->wheels[8]->localEulerAngles().y, 12, 1e-3);
    EXPECT_EQ(t.wheel(2)->steerAngle, 0);
}

TEST(DriveScript, SpeedLimitsCutTheDriveInTheNextFrame) {
    Truck t(1, false);
    t.ds->engineStart = 1;
    t.ds->accelerator = 1;
    // The reverse limit includes its own value, so -50 cuts the drive and -49 does not. Forwards,
    // the cases lie one unit to either side of TopSpeed.
    struct { float speed; bool cut; } cases[] = {{t.ds->TopSpeed + 1, true}, {t.ds->TopSpeed - 1, false}, {-50, true}, {-49, false}};
    for (auto c : cases) {
        // Written just before the frame, since the cut is decided from the speed the frame starts
        // with and not from what the wheels do in it.
        t.ds->busSpeed = c.speed;
        t.h.step();
        EXPECT_EQ(t.ds->GetMotorTorque(), c.cut ? 0.f : 60.f) << c.speed;
    }
}

TEST(DriveScript, ForwardPushGrowsByFiftyUpToItsCap) {
    Truck t(1, false);
    // Eighty pushes of 50 would add 4000. From zero the cap of 3550 is reached after 71, and the
    // rest add nothing.
    for (int i = 0; i < 80; ++i) t.ds->applyGo();
    EXPECT_EQ(t.ds->speed, 3550);
    t.ds->backGo();
    // One call drops the push to zero, however large it had grown.
    EXPECT_EQ(t.ds->speed, 0);
}

TEST(DriveScript, GroundRayStartsTheRunAndClearsMarkersAndTrashCans) {
    const std::string extra = R"(,
      {"name": "Start", "tag": "startPosition", "position": [0, 0.1, 0], "scale": [8, 0.1, 1],
       "components": [{"type": "BoxCollider", "isTrigger": true}]},
      {"template": "Level/TrashCan", "name": "Can", "position": [0, 0, 12]})";
    Truck t(1, false, 1, extra);
    // The marker lies under the truck, so the frame run by the constructor has already hit it and
    // started the run.
    EXPECT_TRUE(t.hud->statposition);
    EXPECT_FALSE(t.obj("Start"));  // found only while active
    EXPECT_TRUE(t.obj("Can"));
    // Moved straight over the can instead of driven there, so the ray meets it in the very next
    // frame.
    t.obj("Truck")->transform()->setPosition({0, 3.3, 12});
    t.h.step();
    EXPECT_FALSE(t.obj("Can"));  // the whole can, not only its collider
}

TEST(DriveScript, AnObstacleCostsOneLifeASecondLaterAndShakesTheCamera) {
    Truck t(1, false, 0);
    t.hit("Hardle");
    EXPECT_EQ(t.vibrations(), 2);
    EXPECT_EQ(t.h->prefs().getInt("shake"), 1);
    // The scene starts with the mirror inactive, so the hit is what turned it on.
    EXPECT_TRUE(t.hud->Mirror->activeSelf());
    t.h.stepSeconds(0.9);
    EXPECT_EQ(t.hud->lifes, 10);
    t.h.stepSeconds(0.2);
    EXPECT_EQ(t.hud->lifes, 9);
}

TEST(DriveScript, HitsCloseTogetherCostOneLife) {
    // At a gap of 0.5 s the second hit falls inside the first one's one-second wait and costs
    // nothing more: 10 - 1 = 9. At 1.5 s the first is over, so both count: 10 - 2 = 8.
    struct { double gap; int livesLeft; } cases[] = {{0.5, 9}, {1.5, 8}};
    for (auto c : cases) {
        // A new truck for each case, so the lives start from 10 again.
        Truck t(1, false, 0);
        t.hit("Hardle");
        t.h.stepSeconds(c.gap);
        t.hit("Hardle");
        // Long enough for a life still pending to be taken before the count is read.
        t.h.stepSeconds(3);
        EXPECT_EQ(t.hud->lifes, c.livesLeft) << c.gap;
        // No routine may be left running, or it could still act after the hits are dealt with.
        EXPECT_EQ(t.ds->runningRoutines("trafficView"), 0);
    }
}

// The freeze, the brake and the selection values change within the hit itself; the completion and
// the camera change wait for a second of game time.
TEST(DriveScript, TheFinishFreezesTheTruckAndCompletesASecondLater) {
    Truck t(1, false);
    t.hit("endPosition");
    EXPECT_EQ(t.h->prefs().getInt("selection"), 0);
    EXPECT_EQ(t.h->prefs().getInt("selectionOn"), 1);
    EXPECT_TRUE(t.rb->isKinematic);
    EXPECT_GT(t.ds->brake, 0);
    // The run completes in the frame after this, and the results scene replaces this one.
    const double hitAt = t.h->time().time;
    while (!t.hud->endPosition && t.h->time().time - hitAt < 2) t.h.step();
    // The tolerance is slightly more than one frame of 1/60 s, because the end is noticed at a
    // frame boundary. If it never comes, the loop gives up at 2 s and this check fails.
    EXPECT_NEAR(t.h->time().time - hitAt, 1.0, 0.02);
    EXPECT_EQ(t.h->prefs().getInt("cam"), 4);

    // The continue dialog puts it back where it last respawned.
    t.ds->carRePosition();
    EXPECT_FALSE(t.rb->isKinematic);
    // No respawn point was taken in this run, so the truck returns to where it started.
    EXPECT_NEAR(glm::length(t.obj("Truck")->transform()->position() - Vec3(0, 3.3f, 0)), 0, 1e-3);
}

TEST(DriveScript, RespawnPointsAreTakenOnce) {
    Truck t(1, false);
    Collider* point = t.trigger("ReSpawnPosition", {3, 1, 50});
    // Turned by 90 degrees so that a rotation left at its default would not pass.
    point->transform()->setEulerAngles({0, 90, 0});
    t.ds->onTriggerEnter(point);
    EXPECT_EQ(t.h->log().count("Spawn"), 1);
    EXPECT_EQ(t.ds->spawnPoint, Vec3(3, 1, 50));
    EXPECT_NEAR(t.ds->spawnPointRotation.y, point->transform()->rotation().y, 1e-6);
    // The point is switched off once used, which keeps the truck from taking it again.
    EXPECT_FALSE(point->gameObject()->activeSelf());
}

// Leaving the slow-motion trigger is what ends its view.
TEST(DriveScript, SlowMotionLastsWhileInsideTheCube) {
    Truck t(1, false);
    Collider* cube = t.trigger("Cube");
    Collider* other = t.trigger("Checkpoint");
    t.ds->onTriggerEnter(cube);
    EXPECT_FLOAT_EQ(t.h->timeScale(), 0.1f);
    EXPECT_EQ(t.h->prefs().getInt("cam"), 4);
    EXPECT_EQ(t.h->prefs().getInt("selection"), 0);
    // The HUD follows in its own update, so its pause flag is read after a frame.
    t.h.step();
    EXPECT_TRUE(t.hud->isPause);  // the clock holds

    // Leaving some other trigger must not end the view while the truck is still in the cube.
    t.ds->onTriggerExit(other);
    EXPECT_FLOAT_EQ(t.h->timeScale(), 0.1f);
    EXPECT_EQ(t.h->prefs().getInt("cam"), 4);

    t.ds->onTriggerExit(cube);
    EXPECT_FLOAT_EQ(t.h->timeScale(), 1.0f);
    EXPECT_EQ(t.h->prefs().getInt("cam"), 0);
    EXPECT_EQ(t.h->prefs().getInt("selection"), 1);
    t.h.step();
    EXPECT_FALSE(t.hud->isPause);
}

// A long truck crawling through the trigger at a tenth of the speed would
// take many seconds: the view ends after 2.5 s of real time all the same.
TEST(DriveScript, SlowMotionIsAShortMomentEvenInsideTheCube) {
    // onTriggerExit is never called here, so the time limit alone has to end the view.
    Truck t(1, false);
    t.ds->onTriggerEnter(t.trigger("Cube"));
    int frames = 0;
    while (t.h->timeScale() != 1.0f && frames < 600) {
        t.h.step();
        ++frames;
    }
    // Counted in frames because game time runs at a tenth: 2.5 s of real time is 150 frames, but
    // about 0.25 s on the game clock.
    EXPECT_NEAR(frames / 60.0, 2.5, 0.05);
    EXPECT_EQ(t.h->prefs().getInt("cam"), 0);
    EXPECT_EQ(t.h->prefs().getInt("selection"), 1);
}

TEST(DriveScript, RealTriggerCrossingRunsTheSlowMotionView) {
    const std::string extra = R"(,
      {"name": "Cube", "position": [0, 2.5, 12], "scale": [12, 5, 3], "components": [{"type": "BoxCollider", "isTrigger": true}]})";
    Truck t(1, true, 1, extra);
    t.h->input().injectKey(keyCode("up"), true);
    // The view is over by the time the truck reaches z = 30, so the lowest time scale is recorded
    // along the way.
    float lowest = 1;
    // The cube covers z = 10.5 to 13.5, so the truck has gone well past it when the loop ends. The
    // limit of 3000 frames stops a truck that gets stuck.
    for (int i = 0; i < 3000 && t.obj("Truck")->transform()->position().z < 30; ++i) {
        t.h.step();
        lowest = std::min(lowest, t.h->timeScale());
    }
    EXPECT_FLOAT_EQ(lowest, 0.1f);
    // Tells a truck that drove through from a loop that ran out of frames.
    EXPECT_GT(t.obj("Truck")->transform()->position().z, 25);
    EXPECT_FLOAT_EQ(t.h->timeScale(), 1.0f);
    EXPECT_EQ(t.h->prefs().getInt("cam"), 0);
}

// With the keyboard each truck reaches 30 km/h in 4 to 8 s, and brakes from
// 40 km/h to a stop within 25 m.
TEST(DriveScript, KeyboardDrivingFeel) {
    for (int n = 1; n <= 6; ++n) {
        Truck t(n, true);
        // The trucks start at 3.3 m and drop onto their springs; without this second the fall
        // would count as speed.
        t.h.stepSeconds(1.0);  // settle on the springs
        const int up = keyCode("up"), space = keyCode("space");
        t.h->input().injectKey(up, true);
        const double t0 = t.h->time().time;
        while (t.speed() < 30 / 3.6f && t.h->time().time - t0 < 20) t.h.step();
        const double to30 = t.h->time().time - t0;
        EXPECT_GE(to30, 4.0) << "Truck" << n;
        EXPECT_LE(to30, 8.0) << "Truck" << n;
        while (t.speed() < 40 / 3.6f && t.h->time().time - t0 < 40) t.h.step();
        // busSpeed is worked out on the controller's own scale, so it is compared loosely with the
        // true 40 km/h of the body.
        EXPECT_NEAR(t.ds->busSpeed, 40, 6) << "road speed scale, Truck" << n;
        // One turn a minute is 6 degrees a second, so the shared value is the wheel's turn in this
        // frame: 60 rpm at 1/60 s gives 6 degrees. rotate_me reads the same preference.
        EXPECT_NEAR(t.h->prefs().getFloat("Rotatespeed"), t.wheel(2)->rpm() * 6 * t.h->deltaTime(), 1e-3);
        // The throttle is released before braking, so the stopping distance is the brakes' work
        // alone.
        t.h->input().injectKey(up, false);
        t.h->input().injectKey(space, true);
        const Vec3 from = t.obj("Truck")->transform()->position();
        // Below 0.05 m/s counts as stopped, since a sprung body may never read exactly zero; 1200
        // frames is the limit.
        for (int i = 0; i < 1200 && t.speed() > 0.05f; ++i) t.h.step();
        const float stop = glm::length(t.obj("Truck")->transform()->position() - from);
        // From 40 km/h (11.1 m/s), stopping in 25 m means an average of about 2.5 m/s2, and in 5 m
        // about 12.
        EXPECT_LE(stop, 25) << "Truck" << n;
        EXPECT_GE(stop, 5) << "Truck" << n;  // no wall-like stop either
        // No steering key is pressed, so sideways drift over the whole run must come from the
        // truck itself.
        EXPECT_LT(std::fabs(t.obj("Truck")->transform()->position().x), 1.0) << "keeps straight, Truck" << n;
        std::printf("Truck%d: 0-30 km/h in %.2f s, 40-0 km/h in %.1f m\n", n, to30, stop);
    }
}
