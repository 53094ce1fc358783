// The steering wheel: where it sits on every screen shape, how a finger's
// movement about its centre turns it, the spring back, pause, and the
// desktop's keyboard and mouse.
#include <gtest/gtest.h>

#include <cmath>

#include "controls/Rotation.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "support/HeadlessFixture.h"
#include "vehicle/DriveScript.h"

using namespace eng;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

struct Wheel {
    Headless h;
    Rotation* rot = nullptr;
    DriveScript* ds = nullptr;
    explicit Wheel(bool touch = true, int w = 1280, int hgt = 720) : h(opts(touch, w, hgt)) {
        h->prefs().setInt("Truck", 2);
        h.load(R"({"objects": [
          {"name": "Truck1", "id": "t1", "components": [{"type": "DriveScript", "Platform": 11}]},
          {"name": "Truck2", "id": "t2", "components": [{"type": "DriveScript", "Platform": 11}]},
          {"name": "Wheel", "components": [{"type": "Rotation", "Truck": "t1", "Truck1": "t1", "Truck2": "t2",
             "touchRectTexture": "2D/UI/steering_wheel"}]}]})");
        rot = h->find("Wheel")->getComponent<Rotation>();
        ds = h->find("Truck2")->getComponent<DriveScript>();
        h.step();
    }
    static HeadlessOptions opts(bool touch, int w, int hgt) {
        HeadlessOptions o;
        o.run.touch = touch;
        o.run.screenW = w;
        o.run.screenH = hgt;
        return o;
    }
    // The wheel's centre in pointer coordinates, and a point at `deg` about it.
    Vec2 centre() const {
        const Rect& r = rot->steeringRect;
        return {r.x + r.width / 2, (float)Screen::height() - r.y - r.height / 2};
    }
    Vec2 at(float deg, float radius = 100) const {
        return centre() + radius * Vec2{std::cos(deg * math::kDeg2Rad), std::sin(deg * math::kDeg2Rad)};
    }
    void finger(int id, TouchPhase ph, Vec2 p) { h->input().injectTouch(id, ph, p); }
};

}  // namespace

TEST(SteeringWheel, SitsSquareAtTheLowerLeftInsideEveryScreen) {
    const struct { int w, h; } screens[] = {{800, 480}, {1280, 720}, {1024, 768}, {800, 600}, {1600, 720}, {2340, 1080}};
    for (auto s : screens) {
        const Rect r = Rotation::wheelRect((float)s.w, (float)s.h);
        EXPECT_EQ(r.width, r.height) << s.w << "x" << s.h;
        EXPECT_GE(r.x, 0) << s.w << "x" << s.h;
        EXPECT_LE(r.y + r.height, (float)s.h) << "off the bottom at " << s.w << "x" << s.h;
        EXPECT_LT(r.x + r.width, 0.4f * s.w) << s.w << "x" << s.h;
        EXPECT_GE(r.height, 0.09f * s.h) << s.w << "x" << s.h;
        EXPECT_GT(r.y, 0.4f * s.h) << "not in the lower half at " << s.w << "x" << s.h;
    }
    // On the design screen it is exactly where the layout puts it.
    const Rect d = Rotation::wheelRect(800, 480);
    EXPECT_FLOAT_EQ(d.x, 10);
    EXPECT_FLOAT_EQ(d.width, 220);
}

TEST(SteeringWheel, TurnsByTheFingersMovementAboutItsCentre) {
    // Pairs of drag samples (degrees about the centre) and the turn they give.
    const struct { float from, to, turn; } cases[] = {
        {30.2f, 10.7f, 20},   // clockwise above the centre
        {10.7f, 30.2f, -20},  // and back
        {-40.5f, -70.2f, 30}, // clockwise below it
        {-170, 175, 0},       // across the horizontal on the left
        {-5, 5, 0},           // and on the right
        {-0.6f, 0.8f, 0},     // both truncate to 0
    };
    for (auto c : cases) {
        Wheel w;
        w.rot->OnDown(w.at(c.from));
        w.rot->OnDrag(w.at(c.to));  // measures the sample recorded by OnDown
        EXPECT_FLOAT_EQ(w.rot->total, 0) << c.from << " -> " << c.to;
        w.rot->OnDrag(w.at(c.to));  // now the move is measured
        EXPECT_FLOAT_EQ(w.rot->total, c.turn) << c.from << " -> " << c.to;
        EXPECT_FLOAT_EQ(w.ds->steer, c.turn == 0 ? 0.f : c.turn / w.ds->divider) << c.from << " -> " << c.to;
    }
}

TEST(SteeringWheel, ASecondFingerOnThePedalsLeavesTheWheelHeldAndLiftingEveryFingerSpringsItBack) {
    Wheel w;
    w.finger(0, TouchPhase::Began, {1200, 100});  // a pedal finger, outside the wheel's area
    w.finger(1, TouchPhase::Began, w.at(90));
    w.h.step();
    float a = 90;
    for (int i = 0; i < 8; ++i) {
        a -= 10;
        w.finger(1, TouchPhase::Moved, w.at(a));
        w.h.step();
    }
    // Eight moves of 10 degrees clockwise; the last is applied at the next move.
    EXPECT_NEAR(w.rot->total, 70, 1);
    EXPECT_FALSE(w.rot->isMouseUp);
    const float held = w.rot->total;
    w.finger(0, TouchPhase::Ended, {1200, 100});
    w.h.step(3);
    EXPECT_FLOAT_EQ(w.rot->total, held) << "the pedal finger let go of the wheel";

    // Every finger gone: back to the centre by 14/800 of the width per frame. The
    // wheel's finger has moved to index 0, so the release is seen in the first
    // frame without a finger.
    w.finger(1, TouchPhase::Ended, w.at(a));
    w.h.step();
    EXPECT_FLOAT_EQ(w.rot->total, held);
    w.h.step();
    EXPECT_NEAR(w.rot->total, held - 22.4f, 0.01f);
    w.h.step(10);
    EXPECT_FLOAT_EQ(w.rot->total, 0);
    EXPECT_FLOAT_EQ(w.ds->steer, 0);
}

TEST(SteeringWheel, ReleasedAtFullTurnItIsCentredInTheThirteenthFrame) {
    Wheel w;
    w.rot->total = 270;
    w.rot->isMouseUp = true;
    int frames = 0;
    while (w.rot->total != 0 && frames < 30) {
        w.h.step();
        ++frames;
    }
    EXPECT_EQ(frames, 13);
}

TEST(SteeringWheel, PauseFreezesInputAndCentringButStillDraws) {
    Wheel w;
    w.rot->total = 100;
    w.rot->isMouseUp = true;
    w.rot->Pause(true);
    w.finger(0, TouchPhase::Began, w.at(90));
    w.h.step(5);
    EXPECT_FLOAT_EQ(w.rot->total, 100);
    bool drawn = false;
    for (auto& c : w.h->gui().commands()) drawn |= c.texture && c.rect == w.rot->steeringRect;
    EXPECT_TRUE(drawn);
    w.rot->Pause(false);
    w.finger(0, TouchPhase::Ended, w.at(90));
    w.h.step(2);
    EXPECT_LT(w.rot->total, 100);
}

TEST(SteeringWheel, TheDrawnWheelTurnsAboutItsCentreByItsTurn) {
    Wheel w;
    w.rot->total = 90;
    w.rot->Pause(true);  // no spring back in this frame
    w.h.step();
    const GuiCommand* cmd = nullptr;
    for (auto& c : w.h->gui().commands())
        if (c.rect == w.rot->steeringRect) cmd = &c;
    ASSERT_TRUE(cmd);
    const Rect& r = w.rot->steeringRect;
    const Vec2 pivot{r.x + r.width / 2, r.y + r.height / 2};
    const Vec2 top = cmd->matrix.apply({pivot.x, r.y});  // the top of the wheel, turned clockwise by 90
    EXPECT_NEAR(top.x, pivot.x + r.height / 2, 0.5f);
    EXPECT_NEAR(top.y, pivot.y, 0.5f);
    EXPECT_EQ(cmd->depth, 2);
}

TEST(SteeringWheel, OnTheDesktopTheKeyboardTurnsItAndLettingGoSpringsItBack) {
    Wheel w(false);
    w.h->input().injectKey(key::Left, true);
    w.h.step(30);
    EXPECT_LT(w.rot->total, -50);
    EXPECT_LT(w.ds->steer, 0) << "the truck steers the way the wheel turns";
    w.h->input().injectKey(key::Left, false);
    w.h.step(30);
    EXPECT_FLOAT_EQ(w.rot->total, 0);

    // The mouse drags it like a finger.
    w.h->input().injectMouseMove(w.at(90));
    w.h->input().injectMouseButton(0, true);
    w.h.step();
    for (float a = 80; a >= 40; a -= 10) {
        w.h->input().injectMouseMove(w.at(a));
        w.h.step();
    }
    EXPECT_GT(w.rot->total, 30);
}

TEST(SteeringWheel, BadTouchesNeitherCrashNorTurnIt) {
    Wheel w;
    // Far off the screen, an end without a beginning, and more fingers than a hand has.
    w.finger(7, TouchPhase::Began, {-5000, -5000});
    w.finger(8, TouchPhase::Ended, w.at(45));
    w.finger(9, TouchPhase::Moved, {1e9f, -1e9f});
    for (int i = 10; i < 22; ++i) w.finger(i, TouchPhase::Began, {1200.f - i, 600.f});
    w.h.step();
    for (int i = 10; i < 22; ++i) w.finger(i, TouchPhase::Moved, {1100.f - i, 500.f});
    w.h.step();
    EXPECT_FLOAT_EQ(w.rot->total, 0);
    for (int i = 7; i < 22; ++i) w.finger(i, TouchPhase::Ended, {0, 0});
    w.h.step(2);
    EXPECT_TRUE(w.rot->isMouseUp);
}
