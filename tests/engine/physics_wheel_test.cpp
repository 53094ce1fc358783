// Wheel colliders: a 1 500 kg car with a 3 m wheelbase and 0.4 m wheels on
// flat ground behaves like the textbook vehicle.
#include <cmath>

#include "engine/physics/WorldInternal.h"
#include "physics_common.h"

namespace physics_test {
namespace {

constexpr float kG = 9.81f;

struct Drive {
    World w;
    Car car;
    Drive() {
        w.ground(0);
        car = Car::build(w, {0, 0.8f, 0});
        w.seconds(3);  // settle on the springs
    }
    // Holds a forward speed with the motor (a plain P controller).
    void cruise(float speed, double seconds) {
        for (double t = 0; t < seconds; t += 0.02) {
            car.drive(std::clamp((speed - car.forwardSpeed()) * 2000.f, -600.f, 600.f));
            w.step();
        }
    }
};

TEST(PhysicsWheel, RestsOnItsSuspensionAtTheStaticCompression) {
    Drive d;
    const WheelCollider* wc = d.car.wheels[0];
    float expected = Car::kMass * kG / (4 * wc->suspensionSpring.spring);
    for (const WheelCollider* w : d.car.wheels) {
        ASSERT_TRUE(w->isGrounded());
        float compression = w->suspensionDistance - w->suspensionExtension();
        float beyondRest = compression - w->suspensionSpring.targetPosition * w->suspensionDistance;
        EXPECT_NEAR(beyondRest, expected, 0.1f * expected);
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_NEAR(hit.force, Car::kMass * kG / 4, 0.1f * Car::kMass * kG / 4);
        EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->gameObject()->name, "Ground");
    }
    // At rest it stays put.
    Vec3 before = d.car.root->transform()->position();
    d.w.seconds(5);
    EXPECT_LT(glm::length(d.car.root->transform()->position() - before), 0.01f);
    // The visible wheel sits on the ground under its suspension top.
    Vec3 pos;
    Quat rot;
    wc->getWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, Car::kRadius, 0.01f);
}

TEST(PhysicsWheel, MotorTorqueSpeedsItUpAndTheWheelsRollWithoutSlip) {
    Drive d;
    d.car.drive(400);
    d.w.seconds(2);
    float v2 = d.car.forwardSpeed();
    d.w.seconds(2);
    float v4 = d.car.forwardSpeed();
    EXPECT_GT(v2, 0.5f);
    EXPECT_GT(v4, v2 + 0.5f);
    for (const WheelCollider* w : d.car.wheels) {
        float rolled = 2 * math::kPi * w->radius * w->rpm() / 60;
        EXPECT_NEAR(rolled, v4, 0.05f * v4);
    }
    // The ground hit's forward direction is the car's.
    WheelHit hit;
    ASSERT_TRUE(d.car.wheels[2]->getGroundHit(hit));
    EXPECT_NEAR(hit.forwardDir.z, 1, 1e-3f);
    // Torque gains scale what the game sets.
    Drive g;
    for (int i : {2, 3}) g.car.wheels[i]->motorTorqueGain = 2;
    g.car.drive(200);
    g.w.seconds(4);
    EXPECT_NEAR(g.car.forwardSpeed(), v4, 0.02f * v4);
}

TEST(PhysicsWheel, BrakingDeceleratesAtTheFrictionTheCurvesGive) {
    struct Case { float stiffness; float brake; };
    // Locked wheels slide at the asymptote of the forward curve.
    const Case cases[] = {{1, 20000}, {0.6f, 20000}};
    for (const Case& c : cases) {
        Drive d;
        for (WheelCollider* w : d.car.wheels) w->forwardFriction.stiffness = c.stiffness;
        d.cruise(15, 4);
        d.car.drive(0);
        d.car.brake(c.brake);
        d.w.seconds(0.2);  // the wheels lock
        float v0 = d.car.forwardSpeed();
        d.w.seconds(0.8);
        float v1 = d.car.forwardSpeed();
        const WheelFrictionCurve& curve = d.car.wheels[0]->forwardFriction;
        float mu = curve.asymptoteValue * curve.stiffness;
        EXPECT_NEAR((v0 - v1) / 0.8f, mu * kG, 0.15f * mu * kG) << "stiffness " << c.stiffness;
        EXPECT_NEAR(d.car.wheels[0]->rpm(), 0, 1e-3f);
        // And it stops, and stays stopped.
        d.w.seconds(4);
        EXPECT_LT(std::fabs(d.car.forwardSpeed()), 0.01f);
    }
    // A mild brake slows the rolling wheels by torque alone: a = 4·T / (r·m).
    Drive d;
    d.cruise(10, 3);
    d.car.drive(0);
    d.car.brake(300);
    float v0 = d.car.forwardSpeed();
    d.w.seconds(1);
    float expected = 4 * 300 / (Car::kRadius * Car::kMass);
    EXPECT_NEAR(v0 - d.car.forwardSpeed(), expected, 0.15f * expected);
}

TEST(PhysicsWheel, LowSpeedTurnFollowsTheAckermannRadius) {
    Drive d;
    d.cruise(2, 3);
    d.car.steer(10);
    d.cruise(2, 10);
    // Radius of the rear axle's path: its speed over the yaw rate.
    Rigidbody* rb = d.car.rb;
    Vec3 rear = d.car.root->transform()->transformPoint({0, 0, -1.5f});
    float yawRate = rb->angularVelocity().y * math::kDeg2Rad;
    float radius = glm::length(rb->getPointVelocity(rear)) / std::fabs(yawRate);
    float expected = Car::kWheelbase / std::tan(10 * math::kDeg2Rad);
    EXPECT_NEAR(radius, expected, 0.1f * expected);
    EXPECT_GT(yawRate, 0);  // positive steer turns right: clockwise from above
}

TEST(PhysicsWheel, FullSteerAtSpeedSlidesSideways) {
    Drive d;
    d.cruise(20, 8);
    d.car.drive(0);
    d.car.steer(40);
    float most = 0;
    for (int i = 0; i < 50; ++i) {
        d.w.step();
        for (const WheelCollider* w : d.car.wheels) {
            WheelHit hit;
            if (w->getGroundHit(hit)) most = std::max(most, std::fabs(hit.sidewaysSlip));
        }
    }
    EXPECT_GT(most, 1.5f);
    // Straight and gentle: no skid.
    Drive s;
    s.cruise(10, 3);
    for (const WheelCollider* w : s.car.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.05f);
    }
}

TEST(PhysicsWheel, AWheelInTheAirHangsAtFullTravelAndReportsNoHit) {
    World w;
    Car car = Car::build(w, {0, 20, 0});
    w.step(5);
    for (const WheelCollider* wc : car.wheels) {
        EXPECT_FALSE(wc->isGrounded());
        WheelHit hit;
        EXPECT_FALSE(wc->getGroundHit(hit));
        EXPECT_EQ(hit.collider, nullptr);
        EXPECT_EQ(hit.sidewaysSlip, 0);
        Vec3 pos;
        Quat rot;
        wc->getWorldPose(pos, rot);
        EXPECT_NEAR(wc->transform()->position().y - pos.y, wc->suspensionDistance, 1e-4f);
    }
    // No body: the wheel does nothing and crashes nothing.
    GameObject* lone = w.object("Lone", {0, 1, 0});
    auto* wc = lone->addComponent<WheelCollider>();
    wc->motorTorque = 100;
    w.step(3);
    EXPECT_FALSE(wc->isGrounded());
    EXPECT_EQ(wc->attachedRigidbody(), nullptr);
}

TEST(PhysicsWheel, FrictionCurveRisesToTheExtremumAndSettlesAtTheAsymptote) {
    WheelFrictionCurve c{0.4f, 1, 0.8f, 0.5f, 2};
    EXPECT_EQ(c.evaluate(0), 0);
    EXPECT_FLOAT_EQ(c.evaluate(0.4f), 2);
    EXPECT_FLOAT_EQ(c.evaluate(-0.4f), 2);
    EXPECT_FLOAT_EQ(c.evaluate(0.8f), 1);
    EXPECT_FLOAT_EQ(c.evaluate(5), 1);
    EXPECT_GT(c.evaluate(0.2f), 0.5f);
    EXPECT_LT(c.evaluate(0.6f), 2);
    // The implicit tyre force never overshoots the slip it removes.
    for (float s0 : {0.01f, 0.3f, 3.f, -7.f}) {
        float F = solveTyreForce(s0, 0.01f, c, 1000);
        EXPECT_LE(std::fabs(F) * 0.01f, std::fabs(s0) + 1e-5f);
        EXPECT_EQ(std::signbit(F), std::signbit(s0));
    }
}

}  // namespace
}  // namespace physics_test
