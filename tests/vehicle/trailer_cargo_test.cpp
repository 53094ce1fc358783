// Trailers and cargo: a cargo piece that lands on the level's ground ends the
// run a second later, anything else does not; the trailer holds its centre of
// mass and follows its truck through a right-angle turn.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Joints.h"
#include "support/HeadlessFixture.h"
#include "vehicle/Cargo.h"
#include "vehicle/Trailer.h"
#include "vehicle/TruckRig.h"

using namespace eng;
using testing_support::Headless;

namespace {

// A crate dropped from half a metre onto a slab with the given name and tag.
struct Drop {
    // Declared first because the constructor body loads the scene through it.
    Headless h;
    explicit Drop(const std::string& name, const std::string& tag = "Untagged") {
        // The name and tag are spliced into the JSON unescaped, so neither may hold a quote or a
        // backslash. The slab's centre is at -0.5 with a height scale of 1, which puts its top at
        // y = 0. The cargo's "crash" refers to the Warning object by its id, not its name.
        h.load(R"({"objects": [
          {"name": "Hud Camera", "components": [{"type": "HudCameraScript"}]},
          {"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [0, -0.5, 0], "scale": [10, 1, 10],
           "components": [{"type": "BoxCollider"}]},
          {"name": "Crate", "position": [0, 0.9, 0], "components": [{"type": "Rigidbody", "mass": 100},
            {"type": "BoxCollider"}, {"type": "Cargo", "crash": "warn"}]},
          {"name": "Warning", "id": "warn"}]})");
        h.step();
    }
    bool warning() { return h->find("Warning") != nullptr; }  // found only while shown
    std::string outcome() { return h->prefs().getString("GameOver"); }
};

}  // namespace

TEST(Cargo, LandingOnTheLevelsGroundEndsTheRunASecondLater) {
    for (const char* name : {"Road", "Ground", "Bridge", "Mountain", "Hardle"}) {
        Drop d(name);
        EXPECT_FALSE(d.warning()) << "hidden at the start";
        int contact = -1;
        // Stops at the first frame that shows the warning, so the waits below count from the
        // landing and not from the drop. With no landing in 60 frames, contact stays -1 and the
        // assertion ends the test.
        for (int f = 0; f < 60 && contact < 0; ++f) {
            d.h.step();
            if (d.warning()) contact = f;
        }
        ASSERT_GE(contact, 0) << name;
        EXPECT_EQ(d.outcome(), "") << name;
        // Brackets the one-second delay: no outcome yet at 0.95 s, and a crash by 1.05 s.
        d.h.stepSeconds(0.95);
        EXPECT_EQ(d.outcome(), "") << name;
        d.h.stepSeconds(0.1);
        EXPECT_EQ(d.outcome(), "Crash") << name;
        EXPECT_TRUE(Cargo::isGround(name));
    }
}

TEST(Cargo, OtherSurfacesNeverEndTheRun) {
    // A bed, a wall, a car; a slab tagged "Road" but named otherwise; names differing in case.
    const std::pair<const char*, const char*> cases[] = {
        {"Bed", "Untagged"}, {"Wall", "Hardle"}, {"Traffic Car", "traffic"}, {"Kerb", "Road"}, {"road", "Untagged"}, {"GROUND", "Untagged"}};
    for (auto [name, tag] : cases) {
        Drop d(name, tag);
        // Long enough for the fall, about a third of a second, plus the one-second delay, with
        // over a second to spare.
        d.h.stepSeconds(2.5);
        EXPECT_FALSE(d.warning()) << name;
        EXPECT_EQ(d.outcome(), "") << name;
    }
}

TEST(Trailer, HoldsItsCentreOfMassEveryFrame) {
    Headless h;
    h.load(R"({"objects": [{"name": "Trailer", "components": [{"type": "Rigidbody", "mass": 900},
      {"type": "BoxCollider", "size": [2, 0.3, 6]}, {"type": "Trailer", "centerOfMass": [0, -0.4, 0.6]}]}]})");
    h.step();
    auto* rb = h->find("Trailer")->getComponent<Rigidbody>();
    EXPECT_EQ(rb->centerOfMass(), Vec3(0, -0.4f, 0.6f));
    // Overwrites the value to prove that it is put back on a later frame, not just set once at the
    // start.
    rb->setCenterOfMass({1, 1, 1});
    h.step();
    EXPECT_EQ(rb->centerOfMass(), Vec3(0, -0.4f, 0.6f));
}

TEST(Trailer, FollowsItsTruckThroughARightAngleTurnWithoutJitter) {
    for (int n : {1, 3, 6}) {
        vehicle_test::RigOptions o;
        o.truck = n;
        o.templatePath = "Trucks/Level16/Truck" + std::to_string(n);
        o.startY = 0;  // on its wheels, as in the level
        vehicle_test::TruckRig t(o);
        Transform* tr = t.part("Flatbed Trailer");
        ASSERT_TRUE(tr);
        auto* joint = tr->gameObject()->getComponent<CharacterJoint>();
        auto* trb = tr->gameObject()->getComponent<Rigidbody>();
        ASSERT_TRUE(joint && trb);
        t.ds->engineStart = 1;
        t.seconds(2);
        // Degrees clockwise from +z seen from above: forward (0, 0, 1) gives 0 and (1, 0, 0) gives
        // 90.
        auto heading = [](Transform* x) {
            const Vec3 f = x->forward();
            return std::atan2(f.x, f.z) * 57.2957795f;
        };
        // Brings both joint anchors into world space, where a perfectly held hitch has them
        // coincide.
        auto hitchGap = [&] {
            return glm::length(tr->transformPoint(joint->anchor) - t.truck->transform()->transformPoint(joint->connectedAnchor));
        };
        // Up to about 15 km/h, then a right angle at a fixed lock.
        t.ds->accelerator = 1;
        while (glm::length(t.rb->velocity()) < 15 / 3.6f && t.h->time().time < 30) t.h.step();
        const float start = heading(t.truck->transform());
        float lastRate = trb->angularVelocity().y, worstJerk = 0, worstGap = 0;
        t.ds->steer = 20;
        int frames = 0;
        // The remainder wraps the difference into -180 to 180: from 170 to -100 is -270, which
        // becomes 90. The sign is dropped, so either direction counts.
        auto turned = [&] { return std::fabs(std::remainder(heading(t.truck->transform()) - start, 360.f)); };
        // The frame cap ends the loop for a truck that never gets round; the assertion after it
        // then fails.
        while (turned() < 90 && frames++ < 1200) {
            // Switches the throttle on and off around 15 km/h, so that the turn is taken at a
            // roughly steady speed.
            if (glm::length(t.rb->velocity()) > 15 / 3.6f) t.ds->accelerator = 0;
            else t.ds->accelerator = 1;
            t.h.step();
            const float rate = trb->angularVelocity().y;
            // Compares neighbouring frames, so a steady turn adds nothing and only sudden changes
            // count.
            worstJerk = std::max(worstJerk, std::fabs(rate - lastRate));
            lastRate = rate;
            worstGap = std::max(worstGap, hitchGap());
        }
        ASSERT_GE(turned(), 90.f) << "Truck" << n;
        // The accelerator stays as the last pass of the loop left it while the trailer swings into
        // line.
        t.ds->steer = 0;
        t.seconds(6);
        const float lag = std::fabs(std::remainder(heading(tr) - heading(t.truck->transform()), 360.f));
        EXPECT_LT(lag, 3.f) << "the trailer lines up behind Truck" << n;
        EXPECT_LT(worstGap, 0.05f) << "the hitch holds, Truck" << n;
        EXPECT_LT(worstJerk, 6.f) << "yaw rate jumps (degrees/s per frame), Truck" << n;
        // The lookup must reach inactive objects, because the passing case is a warning that is
        // still hidden.
        EXPECT_FALSE(t.part("Flatbed Trailer/Cargo Warning")->gameObject()->activeSelf()) << "cargo stays on, Truck" << n;
        std::printf("Truck%d: worst yaw-rate step %.2f deg/s, hitch gap %.3f m, lag %.2f deg\n", n, worstJerk, worstGap, lag);
    }
}
