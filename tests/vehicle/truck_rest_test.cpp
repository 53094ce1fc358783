// A truck left alone stays where it stands: idling on flat ground, and held
// by its brakes on a gentle slope.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicle/TruckRig.h"

using namespace eng;
using vehicle_test::RigOptions;
using vehicle_test::TruckRig;

TEST(TruckAtRest, IdlingOnFlatGroundItStaysWithinACentimetreForAMinute) {
    for (int n = 1; n <= 6; ++n) {
        RigOptions o;
        o.truck = n;
        TruckRig t(o);
        t.ds->engineStart = 1;  // idling: the engine runs, no pedal is pressed
        t.seconds(3);           // settle on the springs
        const Vec3 from = t.position();
        t.seconds(60);
        const Vec3 d = t.position() - from;
        EXPECT_LT(std::hypot(d.x, d.z), 0.01f) << "Truck" << n << " moved " << d.x << ", " << d.z;
    }
}

TEST(TruckAtRest, TheBrakeHoldsItOnAGentleSlopeEitherWay) {
    for (float slope : {4.f, -4.f, 8.f}) {
        for (int n : {1, 6}) {
            RigOptions o;
            o.truck = n;
            o.slopeDegrees = slope;
            TruckRig t(o);
            t.ds->engineStart = 1;
            t.ds->applyBreak();
            t.seconds(3);
            const Vec3 from = t.position();
            t.seconds(20);
            EXPECT_LT(glm::length(t.position() - from), 0.01f) << "Truck" << n << " on " << slope << " degrees";
            // Let go, and gravity rolls it down the hill: the slope is real.
            t.ds->releaseBreak();
            t.seconds(2);
            const float along = (t.position() - from).z;
            EXPECT_GT(std::fabs(along), 0.3f) << "Truck" << n << " on " << slope << " degrees";
            EXPECT_EQ(along < 0, slope > 0) << "rolls downhill, Truck" << n << " on " << slope << " degrees";
        }
    }
}
