// Self-driving vehicles on wheel colliders and the turning cars of the
// signal zones.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "world/Taffic.h"
#include "world/driveAuto.h"
#include "world_fixture.h"

using namespace eng;
using namespace world_test;
using testing_support::Headless;

namespace {

const char* kGround =
    R"({"name": "Ground", "position": [0, -0.5, 100], "scale": [80, 1, 400], "components": [{"type": "BoxCollider"}]})";

// A small van on four wheel colliders; `id` prefixes the wheel ids.
std::string van(const std::string& id, double x, double z) {
    std::string wheels, refs;
    const double wx[4] = {-0.8, 0.8, -0.8, 0.8}, wz[4] = {1.3, 1.3, -1.3, -1.3};
    for (int i = 0; i < 4; ++i) {
        const std::string wid = id + "w" + std::to_string(i);
        wheels += std::string(i ? "," : "") + R"({"name": "Wheel", "id": ")" + wid + R"(", "position": )" +
                  vec(wx[i], 0.35, wz[i]) +
                  R"(, "components": [{"type": "WheelCollider", "radius": 0.35, "mass": 20, "suspensionDistance": 0.2,
                      "motorTorqueGain": 40, "suspensionSpring": {"spring": 30000, "damper": 3000, "targetPosition": 0.5}}]})";
        refs += std::string(i ? "," : "") + "\"" + wid + "\"";
    }
    return R"({"name": ")" + id + R"(", "id": ")" + id + R"(", "position": )" + vec(x, 0.45, z) +
           R"(, "components": [{"type": "Rigidbody", "mass": 900},
                     {"type": "BoxCollider", "center": [0, 0.7, 0], "size": [1.8, 0.8, 4]},
                     {"type": "driveAuto", "centerOfMass": [0, -0.2, 0], "wheels": [)" + refs + R"(]}],
      "children": [)" + wheels + "]}";
}

std::string endMarker(double x, double z) {
    return R"({"name": "End", "tag": "endPosition", "position": )" + vec(x, 1, z) +
           R"(, "components": [{"type": "BoxCollider", "size": [3, 2, 1]}]})";
}

}  // namespace

// Two vans drive off; the first to meet the end marker freezes, logs "snow
// hit" and cuts the engine of both ("stop" 0): the other rolls on unpowered.
TEST(DriveAuto, ReachesItsEndAndStopsEveryDriveAuto) {
    Headless h;
    h.load(scene(std::string(kGround) + "," + van("Lead", 0, 0) + "," + van("Other", 10, 0) + "," + endMarker(0, 25)));
    auto* lead = h->find("Lead")->getComponent<driveAuto>();
    auto* other = h->find("Other")->getComponent<driveAuto>();
    h.step();
    EXPECT_EQ(h->prefs().getInt("stop"), 1);
    EXPECT_FLOAT_EQ(lead->power, 12);
    h.stepSeconds(1.5);
    EXPECT_GT(h->find("Other")->transform()->position().z, 0.5);
    EXPECT_GT(other->busSpeed, 0);
    EXPECT_FLOAT_EQ(other->GetCollider(2)->motorTorque, 12);
    for (int i = 0; i < 60 * 30 && !h->log().contains("snow hit"); ++i) h.step();
    ASSERT_TRUE(h->log().contains("snow hit"));
    h.step();
    EXPECT_EQ(h->prefs().getInt("stop"), 0);
    EXPECT_TRUE(h->find("Lead")->getComponent<Rigidbody>()->isKinematic);
    EXPECT_FALSE(h->find("Other")->getComponent<Rigidbody>()->isKinematic);
    for (driveAuto* d : {lead, other}) {
        EXPECT_EQ(d->power, 0);
        EXPECT_EQ(d->enginePower, 0);
        EXPECT_EQ(d->GetCollider(2)->motorTorque, 0);
        EXPECT_EQ(d->GetCollider(3)->motorTorque, 0);
    }
    const Vec3 frozen = h->find("Lead")->transform()->position();
    h.stepSeconds(1);
    EXPECT_NEAR(glm::length(h->find("Lead")->transform()->position() - frozen), 0, 1e-4);
}

// The brake key bites only at the top speed: at 99 the motor drives and the
// brakes stay off, at 100 the brakes take mass x 3 and the motor is cut.
TEST(DriveAuto, BrakesOnlyAtTopSpeed) {
    for (float speed : {99.f, 100.f}) {
        SCOPED_TRACE(speed);
        Headless h;
        h.load(scene(std::string(kGround) + "," + van("Van", 0, 0)));
        auto* d = h->find("Van")->getComponent<driveAuto>();
        h.step();
        h->input().injectKey(keyCode("space"), true);
        // Speed holds between frames: the collider reads it only when "stop" is 1.
        h->prefs().setInt("stop", 2);
        d->busSpeed = speed;
        h.step();
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(d->GetCollider(i)->brakeTorque, speed >= 100 ? 900 * 3 : 0) << i;
        for (int i = 2; i < 4; ++i) EXPECT_FLOAT_EQ(d->GetCollider(i)->motorTorque, speed >= 100 ? 0 : 12) << i;
    }
}

namespace {

std::string turnZone(double x, double z, double sx, double sz) {
    return R"({"name": "Turn Zone", "tag": "signal", "position": )" + vec(x, 0, z) +
           R"(, "components": [{"type": "BoxCollider", "isTrigger": true, "size": )" + vec(sx, 4, sz) + "}]}";
}

std::string turningCar(const std::string& name, double x, double z, double speed) {
    return R"({"name": ")" + name + R"(", "position": )" + vec(x, 0, z) +
           R"(, "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                     {"type": "BoxCollider", "center": [0, 0.8, 0], "size": [1.8, 1.4, 4]},
                     {"type": "Taffic", "speed": )" + num(speed) + R"(, "tempobj": "heading"}]})";
}

const char* kHeading = R"({"name": "Heading", "id": "heading", "euler": [0, 30, 0]})";

float yaw(GameObject* o) { return o->transform()->eulerAngles().y; }

}  // namespace

// Heading north into a zone that covers the whole turn: the car swings to
// face east (the heading holder is set to 90 degrees), then drives on
// straight east once out of the zone.
TEST(Taffic, TakesItsTurnInASignalZoneAndDrivesOnStraight) {
    Headless h;
    h.load(scene(std::string(kHeading) + "," + turnZone(6, 14, 20, 12) + "," + turningCar("Car", 0, 0, 6)));
    GameObject* car = h->find("Car");
    h.step();
    EXPECT_FLOAT_EQ(h->find("Heading")->transform()->eulerAngles().y, 90);
    bool started = false;
    float midYaw = -1;
    for (int f = 0; f < 60 * 6; ++f) {
        h.step();
        Taffic* t = car->getComponent<Taffic>();
        if (t->turning()) started = true;
        if (started && midYaw < 0 && car->transform()->position().x > 1) midYaw = yaw(car);
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(h->log().count("Signal Start"), 1);
    EXPECT_EQ(h->log().count("Signal End"), 1);
    EXPECT_GT(midYaw, 10);
    EXPECT_LT(midYaw, 85);
    EXPECT_NEAR(yaw(car), 90, 0.5);
    // Straight on: the heading holds and the car runs due east.
    const Vec3 a = car->transform()->position();
    h.stepSeconds(2);
    const Vec3 b = car->transform()->position();
    EXPECT_NEAR(b.x - a.x, 12, 0.2);
    EXPECT_NEAR(b.z - a.z, 0, 0.1);
}

// Leaving a short zone mid-turn keeps the heading of that moment; a parked
// car (speed 0) inside a zone still turns on the spot.
TEST(Taffic, KeepsTheHeadingItLeftWithAndTurnsAtSpeedZero) {
    Headless h;
    h.load(scene(std::string(kHeading) + "," + turnZone(0, 8, 6, 0.5) + "," + turningCar("Mover", 0, 0, 20) + "," +
                 turnZone(40, 0, 6, 6) + "," + turningCar("Parked", 40, 0, 0)));
    h.stepSeconds(3);
    GameObject* mover = h->find("Mover");
    const float left = yaw(mover);
    EXPECT_GT(left, 5);
    EXPECT_LT(left, 60);
    h.stepSeconds(1);
    EXPECT_FLOAT_EQ(yaw(mover), left);
    const Vec3 p0 = mover->transform()->position();
    h.step();
    const Vec3 d = mover->transform()->position() - p0;
    EXPECT_NEAR(std::atan2(d.x, d.z) * 180 / M_PI, left, 0.5);
    EXPECT_NEAR(yaw(h->find("Parked")), 90, 0.5);
    EXPECT_EQ(h->find("Parked")->transform()->position(), Vec3(40, 0, 0));
}
