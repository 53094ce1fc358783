#pragma once
// A traffic car gliding along a closed loop of waypoint markers: it turns
// toward the current marker and drives at a fixed speed, waits while another
// car or a blocking collider is right ahead, stands still while the game is
// paused with a clear way, and ends the run as a crash when it hits the truck.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Physics.h"
#include "engine/core/Prefs.h"
#include "game/GameKeys.h"

class HudCameraScript;
namespace eng {
class PhysicsWorld;
class Rigidbody;
}  // namespace eng

class waypoints : public eng::Behaviour {
    HAULER_COMPONENT(waypoints)
public:
    float speed = 2.0f;
    int waypoint = 0;
    // Markers in driving order; triggers, only the current one active.
    std::vector<eng::Ref<eng::Transform>> target;
    eng::Quat rotation{1, 0, 0, 0};
    eng::Ref<eng::Transform> temp;

    static constexpr float kLookAhead = 5.0f;
    static constexpr float kRayLift = 0.3f;
    static constexpr float kTurnRate = 2.0f;
    static constexpr double kCrashDelay = 1.0;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onTriggerEnter(eng::Collider* other) override;
    void onCollisionEnter(const eng::Collision& c) override;

    // One frame's turn and advance toward the current marker when true.
    void move(bool move);

private:
    eng::Routine WaitYar();
    eng::Transform* marker(int i) const;
    bool lookAhead(const eng::Rigidbody* self);
    eng::Ref<eng::GameObject> hudCameraObj;
    eng::Ref<HudCameraScript> hudScript;
    eng::RaycastHit hit;
    // The engine's physics, told apart from other back-ends once, not per ray.
    eng::IPhysics* physicsSeen = nullptr;
    eng::PhysicsWorld* physicsWorld = nullptr;
    eng::Prefs::Key pauseKey{game::pref::pausetouch};
};
