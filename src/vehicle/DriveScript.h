#pragma once
// The player's truck: turns the control fields into wheel torques and steer
// angles, limits the speed, spins the visible wheels, switches lights and
// the reverse beeper, and senses the course (ground ray, obstacles, finish,
// respawn points, the slow-motion trigger).
#include <memory>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Physics.h"

namespace eng {
class Rigidbody;
class WheelCollider;
}  // namespace eng
class HudCameraScript;

class DriveScript : public eng::Behaviour {
    HAULER_COMPONENT(DriveScript)
public:
    // 0-3 wheel colliders (0, 1 steer; 2, 3 drive), 4-7 spinning meshes, 8-9 steering pivots.
    std::vector<eng::Ref<eng::Transform>> wheels;
    eng::Ref<eng::GameObject> tailLights;
    eng::Ref<eng::GameObject> reverseLights;
    eng::Ref<eng::GameObject> Parasuit;
    float enginePower = 30;
    float engineStart = 0;
    float power = 0;
    float TopSpeed = 0;
    float brake = 0;
    float steer = 0;
    float maxSteer = 25;
    float busSpeed = 0;
    eng::Vec3 spawnPoint{0};
    eng::Quat spawnPointRotation{1, 0, 0, 0};
    bool raceOn = false;
    float accelerator = 0;
    float divider = 10;
    std::shared_ptr<eng::AudioClip> crash;
    eng::Ref<eng::GameObject> revSound;
    eng::RaycastHit hit;
    eng::Vec3 centerOfMass{0};
    eng::Ref<eng::GameObject> hudCameraObj;
    eng::Ref<HudCameraScript> hudScript;
    int Platform = 0;
    float speed = 0;

    DriveScript();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onCollisionEnter(const eng::Collision& c) override;
    void onTriggerEnter(eng::Collider* other) override;
    void onTriggerExit(eng::Collider* other) override;

    void applyBreak();
    void releaseBreak();
    void applyGo();
    void backGo();
    void carRePosition();
    eng::GameObject* getWheel(int n) const;
    eng::WheelCollider* GetCollider(int n) const;
    float GetMotorTorque() const;
    // Ends the slow-motion view: time scale 1, camera preset 0, controls back.
    void restoreView();

    // Road speed on a km/h scale (6 stands in for 2 pi on purpose).
    static float roadSpeed(float radius, float rpm) { return radius * 6.f * rpm * 60.f / 1000.f; }
    // Engine power of a truck number; other numbers keep the current value.
    static float enginePowerFor(int truck, float current);

    static constexpr float kPushStep = 50;
    static constexpr float kPushMax = 3500;
    static constexpr float kReverseLimit = -50;
    static constexpr float kSlowMotionScale = 0.1f;

private:
    bool keyRaceOn_ = false;  // raceOn was set by the keyboard throttle
    eng::Routine trafficView();
    eng::Routine WaitYar();
    // The slow-motion view lasts at most this long in game time (2.5 s real).
    static constexpr float kSlowMotionLength = 0.25f;
    eng::Routine slowMotionEnd();
    eng::Rigidbody* body() const;
    void setActive(const eng::Ref<eng::GameObject>& obj, bool on);
};
