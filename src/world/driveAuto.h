#pragma once
// A vehicle on four wheel colliders that drives itself straight ahead under a
// constant motor torque until it meets an "endPosition" object; the shared
// "stop" preference then cuts the engine of every such vehicle.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Physics.h"

namespace eng {
class Rigidbody;
class WheelCollider;
}  // namespace eng

class driveAuto : public eng::Behaviour {
    HAULER_COMPONENT(driveAuto)
public:
    // 0-3 wheel colliders (0, 1 steer; 2, 3 driven), 4-7 spinning meshes, 8-9 steering pivots.
    std::vector<eng::Ref<eng::Transform>> wheels;
    float enginePower = 30.0f;
    float power = 12.0f;
    float brake = 0;
    float steer = 0;
    float maxSteer = 25.0f;
    float busSpeed = 0;
    float topSpeed = 100.0f;
    eng::Vec3 centerOfMass{0};

    static constexpr float kRunningPower = 12.0f;
    static constexpr float kBrakePerMass = 3.0f;

    driveAuto();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onCollisionEnter(const eng::Collision& c) override;

    void applyBreak();
    void releaseBreak();
    eng::GameObject* getWheel(int n) const;
    eng::WheelCollider* GetCollider(int n) const;

private:
    eng::Rigidbody* body() const;
    eng::RaycastHit hit;
};
