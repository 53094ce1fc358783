// The small scene behaviours: timed destruction, the spinning props, the
// animation-event receiver and the pointer-event logger.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "support/HeadlessFixture.h"
#include "ui/AnimationEventsScript.h"
#include "ui/DestroyObj.h"
#include "ui/ObjectRotation.h"

using namespace eng;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// Headless fixture whose frames all last dt seconds, so a test can turn a time into a whole number
// of step() calls.
Headless at(double dt) {
    HeadlessOptions o;
    o.dt = dt;
    return Headless(o);
}

}  // namespace

// The object must go in the first frame where the summed frame time reaches the lifetime. With
// 0.25 s frames and 2 s that is frame 8 (exactly 2.0); with 0.3 s frames, six give 1.8, so it is
// frame 7 (2.1). A zero lifetime still lasts until the first frame.
TEST(DestroyObj, GoesInTheFirstFrameThatCountsItsLifetime) {
    // (The engine caps a frame at a third of a second, so the frames here stay below that.)
    struct Case { double dt; float after; int frame; } cases[] = {{0.25, 2.0f, 8}, {0.3, 2.0f, 7}, {0.1, 0.f, 1}};
    for (const Case& c : cases) {
        Headless h = at(c.dt);
        h.load(R"({"objects": [{"name": "Mark", "components": [{"type": "DestroyObj", "destroyAfter": )" +
               std::to_string(c.after) + "}]}]}");
        // Stays 0 if the object outlives all ten frames, which matches no case and so fails.
        int gone = 0;
        for (int f = 1; f <= 10 && !gone; ++f) {
            h.step();
            if (!h->find("Mark")) gone = f;
        }
        EXPECT_EQ(gone, c.frame) << "frames of " << c.dt << " s, lifetime " << c.after;
    }
}

// The stored angle is applied whole in each frame, not scaled by the frame time: 12 gives 36
// degrees after three frames, and -7 gives -21.
TEST(rotate_me, TurnsAboutXByTheSharedWheelAngle) {
    for (float angle : {0.f, 12.f, -7.f}) {
        Headless h = at(1.0 / 60);
        h.load(R"({"objects": [{"name": "Wheel", "components": [{"type": "rotate_me"}]}]})");
        h->prefs().setFloat("Rotatespeed", angle);
        h.step(3);
        const Quat q = h->find("Wheel")->transform()->localRotation();
        const Quat want = math::angleAxis(3 * angle, Vec3(1, 0, 0));
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared; 1 means equal.
        EXPECT_NEAR(std::fabs(glm::dot(q, want)), 1.f, 1e-5f) << angle;
    }
}

TEST(ObjectRotation, OnlyTheXSpinStopsDuringAPause) {
    Headless h = at(0.1);
    // Set before the load, to show that the components' set-up overwrites a flag left from
    // earlier.
    h->prefs().setInt("pausetouch", 1);
    h.load(R"({"objects": [
      {"name": "X", "components": [{"type": "ObjectRotation", "speed": 90, "x": true}]},
      {"name": "Y", "components": [{"type": "ObjectRotation", "speed": 90, "y": true}]},
      {"name": "XY", "components": [{"type": "ObjectRotation", "speed": 90, "x": true, "y": true}]}]})");
    h.step();  // the set-up clears the pause flag
    EXPECT_EQ(h->prefs().getInt("pausetouch"), 0);
    h->prefs().setInt("pausetouch", 1);
    // Taken after the first frame, so these poses already hold one turn of 90 * 0.1 = 9 degrees.
    const Quat x0 = h->find("X")->transform()->localRotation();
    const Quat xy0 = h->find("XY")->transform()->localRotation();
    h.step(5);
    EXPECT_NEAR(std::fabs(glm::dot(h->find("X")->transform()->localRotation(), x0)), 1.f, 1e-6f);
    // The y spin goes on: 45 degrees more.
    const Quat xy = h->find("XY")->transform()->localRotation();
    // The extra turn is multiplied on the right because it is about the object's own y axis,
    // already tilted by the first frame's x spin.
    EXPECT_NEAR(std::fabs(glm::dot(xy, xy0 * math::angleAxis(45, Vec3(0, 1, 0)))), 1.f, 1e-5f);
    const Vec3 e = h->find("Y")->transform()->localEulerAngles();
    EXPECT_NEAR(e.y, 54, 1e-3f);  // 6 frames of 9 degrees
}

// Shows the bar through sendMessage, by method name, and hides it by a direct call.
TEST(AnimationEventsScript, ShowsAndHidesTheProgressBar) {
    Headless h = at(1.0 / 60);
    h.load(R"({"objects": [
      {"name": "Anim", "components": [{"type": "AnimationEventsScript", "progressBar": "bar"}]},
      {"name": "Bar", "id": "bar", "active": false}]})");
    GameObject* anim = h->find("Anim");
    auto* s = anim->getComponent<AnimationEventsScript>();
    anim->sendMessage("showProgressBar");
    EXPECT_TRUE(s->progressBar.get()->activeSelf());
    s->hideProgressBar();
    EXPECT_FALSE(s->progressBar.get()->activeSelf());
    h.load(R"({"objects": [{"name": "Empty", "components": [{"type": "AnimationEventsScript"}, {"type": "SoundManager"}]}]})");
    h->find("Empty")->sendMessage("showProgressBar");  // no bar: nothing to do
    h.step();
}

TEST(CarRace, LogsThePointerEventsOfItsObject) {
    Headless h = at(1.0 / 60);
    h.load(R"({"objects": [
      {"name": "Camera", "components": [{"type": "Camera", "isMain": true}]},
      {"name": "Button", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}, {"type": "CarRace"}]}]})");
    Input& in = h->input();
    // The pointer starts off the button, so the entry falls in a known frame.
    in.injectMouseMove({100, 100});
    h.step();
    EXPECT_EQ(h->log().count("CarRace"), 0);
    in.injectMouseMove({640, 360});
    h.step();
    EXPECT_EQ(h->log().count("CarRace"), 1);
    in.injectMouseButton(0, true);
    h.step();
    EXPECT_EQ(h->log().count("CarRaceDown"), 1);
    // A press alone is no click; that is logged once the button is released over the object.
    EXPECT_EQ(h->log().count("CarRaceClick"), 0);
    in.injectMouseButton(0, false);
    h.step();
    EXPECT_EQ(h->log().count("CarRaceClick"), 1);
}
