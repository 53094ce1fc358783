/*
 * Builds a headless engine stepped at a fixed interval and fills it with colliders, bodies and a
 * drivable car, so a test can set a scene, step it and check the outcome. World owns the engine,
 * and its helpers return raw pointers to things living there. Car holds such pointers alone, so it
 * copies freely but is of no use once its World is gone. EventLog counts the callbacks that reach
 * its object while World steps, and can run a test's own code inside them.
 */
#pragma once
// Small scenes for the physics tests, built in code on a headless engine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "support/HeadlessFixture.h"

namespace physics_test {

using namespace eng;

// Records what the physics tells a behaviour.
class EventLog final : public Behaviour {
    HAULER_COMPONENT(EventLog)
public:
    int enters = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
    std::vector<Collision> collisions;  // enters, in order
    std::vector<Collider*> triggers;    // trigger enters, in order
    // Runs last in each callback, so the counters and lists already include the event; left empty,
    // it is skipped.
    std::function<void()> onAnyEvent;
    void onCollisionEnter(const Collision& c) override {
        ++enters;
        collisions.push_back(c);
        if (onAnyEvent) onAnyEvent();
    }
    void onCollisionExit(const Collision&) override {
        ++exits;
        if (onAnyEvent) onAnyEvent();
    }
    void onTriggerEnter(Collider* c) override {
        ++triggerEnters;
        triggers.push_back(c);
        if (onAnyEvent) onAnyEvent();
    }
    void onTriggerExit(Collider*) override {
        ++triggerExits;
        if (onAnyEvent) onAnyEvent();
    }
};

inline testing_support::HeadlessOptions fixedStepOptions(double dt = 0.02) {
    testing_support::HeadlessOptions o;
    o.dt = dt;
    return o;
}

struct World {
    testing_support::Headless h;
    explicit World(double dt = 0.02) : h(fixedStepOptions(dt)) {}
    Engine& e() { return h.e(); }
    PhysicsWorld& physics() { return *PhysicsWorld::of(h.e()); }
    void step(int frames = 1) { h.step(frames); }
    void seconds(double s) { h.stepSeconds(s); }

    GameObject* object(const std::string& name, Vec3 pos, Transform* parent = nullptr) {
        GameObject* o = e().createObject(name, parent);
        // With a parent, pos is relative to it; without one it is a world position.
        if (parent) o->transform()->setLocalPosition(pos);
        else o->transform()->setPosition(pos);
        return o;
    }
    BoxCollider* box(GameObject* o, Vec3 size, bool trigger = false) {
        auto* c = o->addComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    Rigidbody* body(GameObject* o, float mass = 1, bool gravity = true) {
        auto* rb = o->addComponent<Rigidbody>();
        rb->mass = mass;
        rb->useGravity = gravity;
        return rb;
    }
    // A large static slab whose top is at y = top.
    GameObject* ground(float top = 0, float size = 400) {
        // The slab is 1 thick, so its centre lies half a unit below the surface: top = 0 puts it
        // at -0.5, spanning -1 to 0.
        GameObject* g = object("Ground", {0, top - 0.5f, 0});
        box(g, {size, 1, size});
        return g;
    }
};

// A four-wheel car: 1 500 kg, 3 m wheelbase, 1.6 m track, 0.4 m wheels, its
// body collider clear of the ground. Wheels 0 and 1 steer, 2 and 3 drive.
struct Car {
    GameObject* root = nullptr;
    Rigidbody* rb = nullptr;
    WheelCollider* wheels[4] = {};
    static constexpr float kMass = 1500, kWheelbase = 3, kRadius = 0.4f;

    static Car build(World& w, Vec3 pos, float mass = kMass) {
        Car c;
        c.root = w.object("Car", pos);
        c.rb = w.body(c.root, mass);
        // Keeps the centre of mass level with the wheel mounts instead of up at the shell.
        c.rb->setCenterOfMass({0, 0, 0});
        GameObject* shell = w.object("Shell", {0, 0.7f, 0}, c.root->transform());
        w.box(shell, {1.6f, 0.6f, 4.2f});
        // The order matters: steer() and drive() pick wheels by index, so the front pair (+z) must
        // come first.
        const Vec3 at[4] = {{-0.8f, 0, 1.5f}, {0.8f, 0, 1.5f}, {-0.8f, 0, -1.5f}, {0.8f, 0, -1.5f}};
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        for (int i = 0; i < 4; ++i) {
            GameObject* wo = w.object(names[i], at[i], c.root->transform());
            auto* wc = wo->addComponent<WheelCollider>();
            wc->radius = kRadius;
            wc->suspensionDistance = 0.3f;
            c.wheels[i] = wc;
        }
        return c;
    }
    void steer(float deg) { wheels[0]->steerAngle = wheels[1]->steerAngle = deg; }
    // Each rear wheel gets the full value, so the pair together receives twice the torque.
    void drive(float torque) { wheels[2]->motorTorque = wheels[3]->motorTorque = torque; }
    void brake(float torque) {
        for (auto* wc : wheels) wc->brakeTorque = torque;
    }
    // Projects the velocity on the car's own +z axis, so sideways sliding does not count and
    // reversing gives a negative speed.
    float forwardSpeed() const { return glm::dot(rb->velocity(), rb->rotation() * Vec3(0, 0, 1)); }
};

}  // namespace physics_test
