// Waypoint traffic: the loop of markers, queues behind cars and blocking
// colliders, the pause, and the crash with the truck.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "level/HudCameraScript.h"
#include "world/waypoints.h"
#include "world_fixture.h"

using namespace eng;
using namespace world_test;
using testing_support::Headless;

namespace {

struct Traffic {
    Headless h;
    explicit Traffic(const std::string& objects, int pausetouch = 0) {
        h->prefs().setInt("Level", 1);
        h->prefs().setInt("pausetouch", pausetouch);
        h.load(scene(objects));
    }
    GameObject* obj(const std::string& name) { return h->find(name); }
    waypoints* car(const std::string& name) { return obj(name)->getComponent<waypoints>(); }
    Vec3 pos(const std::string& name) { return obj(name)->transform()->position(); }
    bool active(const std::string& name) {
        for (auto& o : h->objects())
            if (o->name == name) return o->activeSelf();
        ADD_FAILURE() << name;
        return false;
    }
};

}  // namespace

// A square loop of four markers: the car reaches them in order, only the
// current marker is ever active, and after the last the first is current again.
TEST(Traffic, FollowsItsLoopMarkerToMarker) {
    const std::string markers = marker("m0", 0, 30, true) + "," + marker("m1", 30, 30, false) + "," +
                                marker("m2", 30, 0, false) + "," + marker("m3", 0, 0, false);
    Traffic t(markers + "," + trafficCar("Car", 0, 5, 0, R"("m0", "m1", "m2", "m3")", 6));
    waypoints* car = t.car("Car");
    const char* names[] = {"Marker m0", "Marker m1", "Marker m2", "Marker m3"};
    std::vector<int> order;
    double nearest[4] = {1e9, 1e9, 1e9, 1e9};
    const Vec3 spots[4] = {{0, 0, 30}, {30, 0, 30}, {30, 0, 0}, {0, 0, 0}};
    for (int f = 0; f < 60 * 40; ++f) {
        const int before = car->waypoint;
        t.h.step();
        if (car->waypoint != before) order.push_back(before);
        int activeCount = 0;
        for (int i = 0; i < 4; ++i) {
            activeCount += t.active(names[i]);
            const Vec3 d = t.pos("Car") - spots[i];
            nearest[i] = std::min(nearest[i], (double)std::hypot(d.x, d.z));
        }
        ASSERT_EQ(activeCount, 1) << "frame " << f;
        ASSERT_TRUE(t.active(names[car->waypoint]));
    }
    ASSERT_GE(order.size(), 5u);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], (int)(i % 4)) << i;
    for (int i = 0; i < 4; ++i) EXPECT_LT(nearest[i], 4.0) << "marker " << i;
    // It stays on the ground and upright.
    EXPECT_NEAR(t.pos("Car").y, 0, 1e-3);
    EXPECT_NEAR(t.obj("Car")->transform()->up().y, 1, 1e-3);
}

// The look-ahead ray: a car or a blocking collider within 5 units holds the
// car (and logs the blocker's name every frame); anything else does not, and
// the way cleared lets it move on.
TEST(Traffic, WaitsForCarsAndBlockingCollidersAhead) {
    struct Case {
        const char* tag;
        double gap;  // from the car's position to the blocker's near face
        bool waits;
    } cases[] = {
        {"traffic", 4.9, true}, {"traffic", 5.1, false}, {"Collider", 4.9, true},
        {"Collider", 5.1, false}, {"Untagged", 2.0, false}, {"Hardle", 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.gap));
        Traffic t(marker("m0", 0, 200, true) + "," + trafficCar("Car", 0, 0, 0, R"("m0")", 4) + "," +
                  box("Blocker", c.tag, 0, c.gap + 0.5));
        t.h->log().clearCapture();
        t.h.step();
        if (c.waits) {
            EXPECT_EQ(t.pos("Car").z, 0);
            EXPECT_EQ(t.h->log().count("Blocker"), 1);
            t.h.step(9);
            EXPECT_EQ(t.pos("Car").z, 0);
            EXPECT_EQ(t.h->log().count("Blocker"), 10);
            // Taken away: the car drives on.
            t.obj("Blocker")->setActive(false);
            t.h.step(10);
            EXPECT_GT(t.pos("Car").z, 0.5);
        } else {
            EXPECT_NEAR(t.pos("Car").z, 4 * t.h.dt(), 1e-4);
            EXPECT_EQ(t.h->log().count("Blocker"), 0);
        }
    }
}

// Three cars in a lane behind a stopped one: each stops within reach of the
// one ahead, and they all move off in turn when the front of the queue clears.
TEST(Traffic, QueuesFormBehindAStoppedCarAndMoveOn) {
    std::string objs = marker("m0", 0, 400, true) + "," + marker("n0", 0, 400, true) + "," + marker("k0", 0, 400, true) +
                       "," + box("Road Works", "Collider", 0, 40, 3, 1);
    objs += "," + trafficCar("A", 0, 20, 0, R"("m0")", 5) + "," + trafficCar("B", 0, 8, 0, R"("n0")", 5) + "," +
            trafficCar("C", 0, -5, 0, R"("k0")", 5);
    Traffic t(objs);
    t.h.stepSeconds(12);
    const double a = t.pos("A").z, b = t.pos("B").z, c = t.pos("C").z;
    EXPECT_NEAR(a, 40 - 0.5 - 5, 0.2);   // the ray's reach from the works
    EXPECT_NEAR(b, a - 2 - 5, 0.2);      // the reach from A's rear
    EXPECT_NEAR(c, b - 2 - 5, 0.2);
    t.h.step(30);
    EXPECT_EQ(t.pos("C").z, c);
    t.obj("Road Works")->setActive(false);
    t.h.stepSeconds(3);
    EXPECT_GT(t.pos("A").z, a + 10);
    EXPECT_GT(t.pos("B").z, b + 8);
    EXPECT_GT(t.pos("C").z, c + 6);
}

// "pausetouch" holds a car with a clear way; one with an untagged collider
// (a building) within reach keeps driving.
TEST(Traffic, PauseFreezesTrafficWithAClearWay) {
    Traffic t(marker("m0", 0, 400, true) + "," + marker("n0", 20, 400, true) + "," +
                  trafficCar("Clear", 0, 0, 0, R"("m0")", 4) + "," + trafficCar("Facing", 20, 0, 0, R"("n0")", 4) + "," +
                  box("Building", "Untagged", 20, 4.5, 4, 1),
              1);
    t.h.stepSeconds(2);
    EXPECT_EQ(t.pos("Clear").z, 0);
    EXPECT_GT(t.pos("Facing").z, 1);
    t.h->prefs().setInt("pausetouch", 0);
    t.h.stepSeconds(1);
    EXPECT_GT(t.pos("Clear").z, 3);
}

// Any trigger advances the loop, a marker or not; with three markers at index
// 2 the next one is 0.
TEST(Traffic, AnyTriggerAdvancesTheLoop) {
    std::string objs = marker("m0", 0, 300, false) + "," + marker("m1", 0, 300, false) + "," + marker("m2", 0, 300, true) +
                       "," + R"({"name": "Turn Zone", "tag": "signal", "position": [0, 0, 10],
                        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 3, 2]}]})";
    objs += "," + trafficCar("Car", 0, 0, 0, R"("m0", "m1", "m2")", 5, 2);
    Traffic t(objs);
    t.h.stepSeconds(3);
    EXPECT_EQ(t.car("Car")->waypoint, 0);
    EXPECT_TRUE(t.active("Marker m0"));
    EXPECT_FALSE(t.active("Marker m2"));
    EXPECT_EQ(t.car("Car")->temp.get(), t.obj("Marker m0")->transform());
}

// Driving into the truck: "Hit with Truck", a vibration, the pause flags, a
// kinematic car; one second later the run ends as a crash, counted from the
// first of two hits half a second apart.
TEST(Traffic, HittingTheTruckEndsTheRunOneSecondLater) {
    std::string objs = R"({"name": "Truck", "tag": "Truck", "position": [0, 1, 10],
        "components": [{"type": "Rigidbody", "mass": 5000, "useGravity": false},
                       {"type": "BoxCollider", "size": [2.5, 2, 6]}]})";
    objs += "," + marker("m0", 0, 300, true) + "," + marker("n0", -300, 10, true);
    objs += "," + trafficCar("First", 0, 0, 0, R"("m0")", 6);
    // The second car meets the truck's side about half a second after the first.
    objs += "," + trafficCar("Second", 8.6, 10, -90, R"("n0")", 4);
    Traffic t(objs);
    HudCameraScript* hud = t.obj("Hud Camera")->getComponent<HudCameraScript>();
    t.h.step();
    double firstHit = -1;
    std::string outcomeAt;
    int hits = 0;
    double ended = -1;
    for (int f = 0; f < 60 * 8 && ended < 0; ++f) {
        t.h.step();
        const int now = t.h->log().count("Hit with Truck");
        if (now > hits && firstHit < 0) {
            firstHit = t.h->time().time;
            EXPECT_TRUE(hud->isPause);
            EXPECT_EQ(t.h->prefs().getInt("pausetouch"), 1);
            EXPECT_TRUE(t.obj("First")->getComponent<Rigidbody>()->isKinematic);
            EXPECT_GE(vibrations(t.h.e()), 1);
            EXPECT_EQ(t.h->prefs().getString("GameOver"), "");
        }
        hits = now;
        if (t.h->prefs().getString("GameOver") == "Crash") ended = t.h->time().time;
    }
    ASSERT_GT(firstHit, 0);
    ASSERT_GT(ended, 0);
    EXPECT_NEAR(ended - firstHit, 1.0, 0.03);
    EXPECT_TRUE(hud->gameOver);
    EXPECT_EQ(t.h->prefs().getInt("Earning"), 0);
    EXPECT_EQ(t.h->log().count("wait"), 1);
    t.h.step();
    EXPECT_EQ(t.h->sceneName(), "Game Over");
}
