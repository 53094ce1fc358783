// Physics cost of a busy level: a truck pulling a trailer, 20 cars driving
// circles and 2 000 static boxes, at 60 frames a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

using namespace eng;

namespace {

// Builds one crowded driving scene and times it three ways: whole engine frames, the physics call
// alone, and a single ray cast. Level's constructor makes the world and runs it for a while, so
// each benchmark starts from vehicles already in motion. Level::frame sets the torques and
// steering before it advances the engine. Vehicle holds plain pointers to objects created through
// the engine, so they are good only while Level keeps that engine alive.
struct Vehicle {
    GameObject* root = nullptr;
    Rigidbody* rb = nullptr;
    WheelCollider* wheels[4] = {};
};

// pos is local to the parent when there is one, otherwise in world space. The box gets a collider
// but no Rigidbody, so it stays static unless the caller adds one or its parent has one.
GameObject* boxObject(Engine& e, const std::string& name, Vec3 pos, Vec3 size, Transform* parent = nullptr) {
    GameObject* o = e.createObject(name, parent);
    if (parent) o->transform()->setLocalPosition(pos);
    else o->transform()->setPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    return o;
}

Vehicle vehicle(Engine& e, Vec3 pos, float yaw, float mass, float length) {
    Vehicle v;
    v.root = e.createObject("Vehicle");
    v.root->transform()->setPositionAndRotation(pos, math::euler(0, yaw, 0));
    v.rb = v.root->addComponent<Rigidbody>();
    v.rb->mass = mass;
    v.rb->setCenterOfMass({0, 0, 0});
    v.rb->interpolate = true;
    boxObject(e, "Shell", {0, 0.8f, 0}, {1.8f, 0.8f, length}, v.root->transform());
    boxObject(e, "Cab", {0, 1.5f, length * 0.3f}, {1.6f, 0.7f, 1.2f}, v.root->transform());
    float z = length * 0.35f;
    // Wheels 0 and 1 are the front pair (+z), 2 and 3 the rear; Level::frame relies on this order
    // to steer and drive.
    const Vec3 at[4] = {{-0.8f, 0, z}, {0.8f, 0, z}, {-0.8f, 0, -z}, {0.8f, 0, -z}};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = e.createObject("Wheel", v.root->transform());
        w->transform()->setLocalPosition(at[i]);
        v.wheels[i] = w->addComponent<WheelCollider>();
        v.wheels[i]->radius = 0.45f;
        // Spring and damper grow with mass, so heavy and light vehicles ride alike: the 6000 truck
        // gets 150000 and 18000 a wheel, a 1200 car 30000 and 3600.
        v.wheels[i]->suspensionSpring.spring = mass * 25;
        v.wheels[i]->suspensionSpring.damper = mass * 3;
    }
    return v;
}

struct Level {
    std::unique_ptr<Engine> e = std::make_unique<Engine>();
    Vehicle truck;
    std::vector<Vehicle> cars;
    Level() {
        e->log().setEcho(false);
        e->setPhysics(createPhysics(*e));
        // One unit thick and centred at -0.5, so its top is at y = 0.
        boxObject(*e, "Ground", {0, -0.5f, 0}, {1000, 1, 1000});
        // 2 000 static boxes on a grid, with lanes between them.
        for (int i = 0; i < 2000; ++i) {
            // 50 columns by 40 rows, 9 apart, with sizes cycling through 1, 2 and 3. The 4.5 shift
            // keeps x = 0 clear for the truck, and s * 0.5 rests each box on the ground. Box 51
            // has gx = 1, gz = 1 and s = 1, so it stands at (-211.5, 0.5, -166.5).
            int gx = i % 50, gz = i / 50;
            float s = 1 + (i % 3);
            boxObject(*e, "Box", {(gx - 25) * 9.f + 4.5f, s * 0.5f, (gz - 20) * 9.f + 4.5f}, {s, s, s});
        }
        truck = vehicle(*e, {0, 1, 0}, 0, 6000, 6);
        GameObject* trailer = boxObject(*e, "Trailer", {0, 1.6f, -8}, {2, 1.2f, 8});
        auto* trb = trailer->addComponent<Rigidbody>();
        trb->mass = 3000;
        trb->interpolate = true;
        for (float x : {-0.9f, 0.9f}) {
            GameObject* w = e->createObject("TrailerWheel", trailer->transform());
            w->transform()->setLocalPosition({x, -0.6f, -2.5f});
            w->addComponent<WheelCollider>()->radius = 0.45f;
        }
        auto* hitch = trailer->addComponent<HingeJoint>();
        hitch->connectedBody = truck.rb;
        // In the trailer's own space: from (0, 1.6, -8) it lands at (0, 1.2, -3.5), between the
        // truck's tail at z = -3 and the trailer's front at z = -4. The vertical axis lets the
        // trailer swing sideways behind the truck.
        hitch->anchor = {0, -0.4f, 4.5f};
        hitch->axis = {0, 1, 0};
        for (int i = 0; i < 20; ++i) {
            // Cars stand 18 degrees apart on a circle of radius 60, each yawed by the same angle:
            // car 5 starts at (0, 1, 60) with a yaw of 90.
            float a = i * 2 * math::kPi / 20;
            cars.push_back(vehicle(*e, {std::cos(a) * 60, 1, std::sin(a) * 60}, i * 18.f, 1200, 4));
        }
        // Two simulated seconds, so the drop from the starting height and the first pull are over
        // before timing.
        for (int f = 0; f < 120; ++f) frame();
    }
    void frame() {
        for (auto* w : truck.wheels) w->motorTorque = 2500;
        truck.wheels[0]->steerAngle = truck.wheels[1]->steerAngle = 8;
        for (auto& c : cars) {
            c.wheels[2]->motorTorque = c.wheels[3]->motorTorque = 300;
            c.wheels[0]->steerAngle = c.wheels[1]->steerAngle = 12;
        }
        e->frame(1.0 / 60);
    }
};

void BM_PhysicsBusyLevelFrame(benchmark::State& st) {
    Level level;
    for (auto _ : st) level.frame();
    // A constant worked out from 50 fixed steps a second, not a measurement: about 0.83, so some
    // frames run no step.
    st.counters["steps/frame"] = 50.0 / 60.0;
}
BENCHMARK(BM_PhysicsBusyLevelFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

// The same level, the physics call alone: per 1/60 s frame, and per fixed step.
void BM_PhysicsBusyLevelPhysicsOnly(benchmark::State& st) {
    Level level;
    IPhysics* p = level.e->physics();
    // Arg 0 advances by a frame, arg 1 by exactly one fixed step. Level::frame isn't called here,
    // so torque and steering aren't set again after the warm-up.
    const double dt = st.range(0) == 0 ? 1.0 / 60 : PhysicsWorld::kFixedStep;
    for (auto _ : st) p->simulate(dt);
}
BENCHMARK(BM_PhysicsBusyLevelPhysicsOnly)->Arg(0)->Arg(1)->ArgNames({"perStep"})->Unit(benchmark::kMillisecond)->MinTime(3);

// The downward ray the game casts from the truck every frame.
void BM_PhysicsRaycast(benchmark::State& st) {
    Level level;
    IPhysics* p = level.e->physics();
    RaycastHit hit;
    Transform* t = level.truck.root->transform();
    for (auto _ : st) {
        // Nothing moves between casts, so the same ray is repeated. It points along the truck's
        // own down, which tilts with the body.
        bool h = p->raycast(Ray{t->position(), -t->up()}, hit);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_PhysicsRaycast)->Unit(benchmark::kMicrosecond);

}  // namespace
