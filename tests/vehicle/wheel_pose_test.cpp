// The visible wheels on the real trucks: on the road at rest and on a kerb,
// hanging in the air, left alone outside the drive; the front grip by the
// direction the truck rolls.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicle/TruckRig.h"
#include "vehicle/wheelposition.h"

using namespace eng;
using vehicle_test::RigOptions;
using vehicle_test::TruckRig;

namespace {

const char* kMeshes[4] = {"Rig/Pivot FL/Wheel FL", "Rig/Pivot FR/Wheel FR", "Rig/Wheel RL", "Rig/Wheel RR"};

// Height of the bottom of each visible tyre.
float tyreBottom(TruckRig& t, int i) { return t.part(kMeshes[i])->position().y - t.wheel(i)->radius; }

}  // namespace

TEST(WheelPose, TyresTouchTheRoadAtRestAndTheKerbTheyStandOn) {
    for (int n = 1; n <= 6; ++n) {
        for (bool kerb : {false, true}) {
            RigOptions o;
            o.truck = n;
            // A 15 cm kerb under the right-hand wheels.
            if (kerb) o.extra = R"(, {"name": "Kerb", "position": [1.6, 0.075, 0], "scale": [2, 0.15, 40], "components": [{"type": "BoxCollider"}]})";
            TruckRig t(o);
            t.seconds(2);
            for (int i = 0; i < 4; ++i) {
                const bool right = i % 2 == 1;
                const float ground = kerb && right ? 0.15f : 0.f;
                EXPECT_NEAR(tyreBottom(t, i), ground, 0.02f) << "Truck" << n << " wheel " << i << (kerb ? " with a kerb" : "");
                // The mesh sits where the collider's own wheel is.
                Vec3 pos;
                Quat rot;
                t.wheel(i)->getWorldPose(pos, rot);
                EXPECT_LT(glm::length(t.part(kMeshes[i])->position() - pos), 0.02f) << "Truck" << n << " wheel " << i;
            }
        }
    }
}

TEST(WheelPose, AWheelInTheAirHangsAtFullTravel) {
    RigOptions o;
    o.truck = 3;
    TruckRig t(o);
    t.seconds(1);
    t.rb->isKinematic = true;
    t.truck->transform()->setPosition({0, 6, 0});
    t.h.step(2);
    for (int i = 0; i < 4; ++i) {
        Transform* c = t.wheel(i)->transform();
        const Vec3 want = c->position() - c->up() * t.wheel(i)->suspensionDistance;
        EXPECT_LT(glm::length(t.part(kMeshes[i])->position() - want), 1e-4f) << i;
    }
}

TEST(WheelPose, OutsideTheDriveTheMeshesAndGripAreLeftAlone) {
    for (int selection : {0, 2}) {
        RigOptions o;
        o.truck = 2;
        TruckRig t(o);
        t.seconds(1);
        t.h->prefs().setInt("selection", selection);
        const Vec3 before = t.part(kMeshes[0])->localPosition();
        t.wheel(0)->sidewaysFriction.stiffness = 0.7f;
        t.truck->transform()->setPosition({0, 5, 0});
        t.h.step(3);
        EXPECT_EQ(t.part(kMeshes[0])->localPosition(), before) << selection;
        EXPECT_EQ(t.wheel(0)->sidewaysFriction.stiffness, 0.7f) << selection;
    }
}

TEST(WheelPose, FrontGripDropsWhileRollingBackwards) {
    struct { float raw, speed; } rounding[] = {{-0.5f, 0}, {-0.6f, -1}, {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0, 0}};
    for (auto c : rounding) EXPECT_EQ(wheelposition::roundedSpeed(c.raw), c.speed) << c.raw;

    RigOptions o;
    o.truck = 2;
    TruckRig t(o);
    // The scene gives the front wheels a grip of their own; the rear right's rules.
    t.wheel(0)->sidewaysFriction.stiffness = t.wheel(1)->sidewaysFriction.stiffness = 1.3f;
    t.wheel(3)->forwardFriction.stiffness = 0.9f;
    t.wheel(3)->sidewaysFriction.stiffness = 0.8f;
    auto* wp = t.truck->getComponent<wheelposition>();
    wp->SetValues();
    t.ds->engineStart = 1;
    t.ds->accelerator = -1;
    t.seconds(2);
    ASSERT_LE(wp->speed(), -1);
    for (int i : {0, 1}) {
        EXPECT_FLOAT_EQ(t.wheel(i)->forwardFriction.stiffness, 0.05f);
        EXPECT_FLOAT_EQ(t.wheel(i)->sidewaysFriction.stiffness, 0.085f);
    }
    EXPECT_FLOAT_EQ(t.wheel(3)->sidewaysFriction.stiffness, 0.8f);  // the rear keeps its own
    t.ds->accelerator = 1;
    for (int i = 0; i < 600 && wp->speed() < 0; ++i) t.h.step();
    for (int i : {0, 1}) {
        EXPECT_FLOAT_EQ(t.wheel(i)->forwardFriction.stiffness, 0.9f);
        EXPECT_FLOAT_EQ(t.wheel(i)->sidewaysFriction.stiffness, 0.8f);
    }
}
