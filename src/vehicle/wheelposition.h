#pragma once
// Puts the truck's visible wheels where its wheel colliders' wheels are (on
// the ground, or hanging at full travel), and takes the grip off the front
// wheels while the truck rolls backwards.
#include "engine/core/Behaviour.h"

namespace eng {
class IPhysics;
class PhysicsWorld;
class WheelCollider;
}

class wheelposition : public eng::Behaviour {
    HAULER_COMPONENT(wheelposition)
public:
    eng::Ref<eng::WheelCollider> wheelFL, wheelFR, wheelRL, wheelRR;
    eng::Ref<eng::Transform> wheelFLTrans, wheelFRTrans, wheelRLTrans, wheelRRTrans;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;

    void SetValues();
    // Named after the behaviour in the scenes' vocabulary: places the four wheel meshes.
    void placeWheels();
    void Controle();
    void ReverseSlip();
    void SetFrontSlip(float currentForwardFriction, float currentSidewayFriction);
    void SetRearSlip(float currentForwardFriction, float currentSidewayFriction);

    float speed() const { return currentSpeed; }
    // Whole road speed, halves to the even neighbour.
    static float roundedSpeed(float raw);

    static constexpr float kSlipSideways = 0.085f;
    static constexpr float kSlipForward = 0.05f;

private:
    void place(eng::WheelCollider* w, eng::Transform* mesh);
    float mySidewayFriction = 0;
    float myForwardFriction = 0;
    float slipSidewayFriction = 0;
    float slipForwardFriction = 0;
    float currentSpeed = 0;
    eng::IPhysics* physicsSeen = nullptr;
    eng::PhysicsWorld* physicsWorld = nullptr;
};
