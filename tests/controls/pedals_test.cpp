// The pedals and the pressed look of HUD buttons: a finger's press on a
// pedal drives the truck until a finger lifts on that pedal; a button shows
// its pressed sprite from the press until the pointer is lifted anywhere.
#include <gtest/gtest.h>

#include "controls/HudBtnScript.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"
#include "vehicle/DriveScript.h"

using namespace eng;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

HeadlessOptions touchScreen() {
    HeadlessOptions o;
    o.run.touch = true;
    return o;
}

// A HUD with two pedals and a pause button, and four trucks that all start inactive, so an active
// truck can only have been switched on by the scripts. The hud and cam pointers belong to the
// scene in h and are valid only as long as it is.
struct Pedals {
    Headless h{touchScreen()};
    HudCameraScript* hud = nullptr;
    Camera* cam = nullptr;
    explicit Pedals(int truck = 2) {
        // The choice is stored before the load, so the scripts find it when they start.
        h->prefs().setInt("Truck", truck);
        std::string trucks;
        for (int i = 1; i <= 4; ++i)
            trucks += R"({"name": "Truck)" + std::to_string(i) + R"(", "id": "t)" + std::to_string(i) +
                      R"(", "active": false, "components": [{"type": "Rigidbody", "mass": 1000, "isKinematic": true},
                      {"type": "DriveScript", "Platform": 11}]},)";
        // The children are placed relative to the HUD camera and lie 5 units in front of it,
        // between its clip planes. The colliders don't overlap: Brake covers x 1.25 to 2.75 and
        // Gas 3.25 to 4.75, so a finger at the centre of one can't touch the other.
        h.load(R"({"objects": [)" + trucks + R"(
          {"name": "Hud Camera", "id": "hud", "position": [0, -60, 0], "components": [
             {"type": "Camera", "orthographic": true, "orthographicSize": 3.6, "nearClip": 0.1, "farClip": 20},
             {"type": "HudCameraScript", "startButtonHelp": "hint"}],
           "children": [
             {"name": "Hint", "id": "hint", "active": false},
             {"name": "Gas", "position": [4, -2, 5], "components": [{"type": "SpriteRenderer", "sprite": "2D/GamePlay/Race"},
                {"type": "BoxCollider", "isTrigger": true, "size": [1.5, 2, 0.2]},
                {"type": "touchrace", "Camra": "hud", "Vehicle": "t1", "Vehicle1": "t1", "Vehicle2": "t2", "Vehicle3": "t3", "Vehicle4": "t4"}]},
             {"name": "Brake", "position": [2, -2, 5], "components": [{"type": "SpriteRenderer", "sprite": "2D/GamePlay/Break"},
                {"type": "BoxCollider", "isTrigger": true, "size": [1.5, 2, 0.2]},
                {"type": "touchBrake", "Camra": "hud", "Vehicle": "t1", "Vehicle1": "t1", "Vehicle2": "t2", "Vehicle3": "t3", "Vehicle4": "t4"}]},
             {"name": "Pause", "position": [-4, 2, 5], "components": [{"type": "SpriteRenderer", "sprite": "2D/UI/pause"},
                {"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 0.2]},
                {"type": "HudBtnScript", "hudCamera": "hud", "normalBtnSprite": "2D/UI/pause", "pressBtnSprite": "2D/UI/pause_pressed"}]}
           ]}]})");
        hud = h->find("Hud Camera")->getComponent<HudCameraScript>();
        cam = h->find("Hud Camera")->getComponent<Camera>();
        // The first frame lets the scripts start and pick the truck, before a test reads or
        // changes anything.
        h.step();
    }
    // By name, active or not.
    GameObject* obj(const std::string& name) {
        // A plain search through all objects: the first match wins, and an unknown name gives
        // null.
        for (auto& o : h->objects())
            if (o->name == name) return o.get();
        return nullptr;
    }
    Vec2 on(const char* name) {
        // Projects the object's centre through the HUD camera, so the tests press where it is
        // drawn, whatever the screen size.
        const Vec3 s = cam->worldToScreenPoint(h->find(name)->transform()->position());
        return {s.x, s.y};
    }
    // Goes through obj because the truck may be inactive; n must be 1 to 4, since the result is
    // not checked for null.
    DriveScript* truck(int n) { return obj("Truck" + std::to_string(n))->getComponent<DriveScript>(); }
    float alpha(const char* name) { return h->find(name)->getComponent<SpriteRenderer>()->color.a; }
    void finger(int id, TouchPhase ph, Vec2 p) {
        // Each call is one touch event followed by one frame, so the press, move and lift of a
        // finger are seen in separate frames and in order.
        h->input().injectTouch(id, ph, p);
        h.step();
    }
};

}  // namespace

TEST(Pedals, TheAcceleratorPutsTheGearIntoTheThrottleUntilAFingerLiftsOnAPedal) {
    const struct { float gear, throttle; } gears[] = {{0, 0}, {1, 1}, {-1, -1}};
    for (auto g : gears) {
        // A new scene for each gear, so no pressed state or throttle carries over from the case
        // before.
        Pedals p;
        p.hud->direction = g.gear;
        DriveScript* ds = p.truck(2);
        EXPECT_TRUE(ds->gameObject()->activeSelf()) << "the chosen truck is switched on";
        p.finger(0, TouchPhase::Began, p.on("Gas"));
        EXPECT_FLOAT_EQ(ds->accelerator, g.throttle) << g.gear;
        // Holds in neutral too: the pedal counts as pressed although a gear of 0 gives no
        // throttle.
        EXPECT_TRUE(ds->raceOn) << g.gear;
        EXPECT_FLOAT_EQ(p.alpha("Gas"), 0.1f);
        EXPECT_TRUE(p.obj("Hint")->activeSelf()) << "the engine is off: the start hint shows";
        // Slid off and lifted elsewhere: still pressed.
        p.finger(0, TouchPhase::Moved, {10, 10});
        p.finger(0, TouchPhase::Ended, {10, 10});
        EXPECT_TRUE(ds->raceOn);
        EXPECT_FLOAT_EQ(p.alpha("Gas"), 0.1f);
        // Lifted on the pedal: off.
        p.finger(1, TouchPhase::Began, {10, 10});
        // This finger began in the corner and never pressed the pedal. Where it lifts is what
        // counts, not which finger pressed or where it started.
        p.finger(1, TouchPhase::Moved, p.on("Gas"));
        p.finger(1, TouchPhase::Ended, p.on("Gas"));
        EXPECT_FALSE(ds->raceOn);
        EXPECT_FLOAT_EQ(ds->accelerator, 0);
        EXPECT_FLOAT_EQ(p.alpha("Gas"), 1);
    }
}

TEST(Pedals, LiftingTheBrakeAlsoCutsTheThrottleHeldByAnotherFinger) {
    Pedals p;
    p.hud->direction = 1;
    DriveScript* ds = p.truck(2);
    // With the engine running the press must not bring up the start hint, unlike in the test
    // above.
    ds->engineStart = 1;
    p.finger(0, TouchPhase::Began, p.on("Gas"));
    EXPECT_FALSE(p.obj("Hint")->activeSelf());
    p.finger(1, TouchPhase::Began, p.on("Brake"));
    EXPECT_GT(ds->brake, 0);
    p.finger(1, TouchPhase::Ended, p.on("Brake"));
    EXPECT_FLOAT_EQ(ds->brake, 0);
    // Finger 0 is still down on Gas here, so driving on takes a new press.
    EXPECT_FALSE(ds->raceOn);
    EXPECT_FLOAT_EQ(ds->accelerator, 0);
}

TEST(Pedals, TrucksFiveAndSixLeaveTheScenesTruck) {
    Pedals p(5);
    // The preference is 5 but the scene has only four numbered trucks, so none of them is switched
    // on.
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(p.obj("Truck" + std::to_string(i))->activeSelf()) << i;
    p.hud->direction = 1;
    p.finger(0, TouchPhase::Began, p.on("Gas"));
    // The pedal falls back to the truck in its Vehicle field, t1, and drives it even though that
    // truck is inactive.
    EXPECT_TRUE(p.truck(1)->raceOn);
}

TEST(HudButtonLook, PressedFromThePressUntilThePointerLiftsAnywhere) {
    Pedals p;
    // Reads the sprite afresh at each call. The comparisons below rely on the resources giving
    // back the same texture for the same name.
    auto sprite = [&] { return p.h->find("Pause")->getComponent<SpriteRenderer>()->sprite; };
    auto normal = p.h->resources().texture("2D/UI/pause");
    auto pressed = p.h->resources().texture("2D/UI/pause_pressed");
    p.finger(0, TouchPhase::Began, {10, 10});  // a press elsewhere changes nothing
    EXPECT_EQ(sprite(), normal);
    p.finger(0, TouchPhase::Ended, {10, 10});
    p.finger(0, TouchPhase::Began, p.on("Pause"));
    EXPECT_EQ(sprite(), pressed);
    p.finger(0, TouchPhase::Moved, {10, 10});
    EXPECT_EQ(sprite(), pressed);
    // Lifting in the corner releases the button, whereas a pedal stays pressed until a finger
    // lifts on it.
    p.finger(0, TouchPhase::Ended, {10, 10});
    EXPECT_EQ(sprite(), normal);
}
