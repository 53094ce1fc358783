#pragma once
// The follow step shared by the three follow cameras: smoothed yaw and
// height behind a target, then look at it.
#include "engine/core/Behaviour.h"

namespace eng { class Reflector; }

class FollowCamera : public eng::Behaviour {
public:
    eng::Ref<eng::Transform> target;
    eng::Ref<eng::GameObject> tempObj;
    float distance = 6;
    float height = 1.5f;
    float heightDamping = 2;
    float rotationDamping = 3;
    float side = 0;

    void reflect(eng::Reflector& r) override;

protected:
    // Finds the active object with this tag into target/tempObj; false when none.
    bool findTarget(const char* tag);
    // One follow step of this camera toward target, over dt seconds.
    void followStep(float dt);
};

// The pose a follow camera takes in one step, for camera pose (pos, yaw) and
// target pose; exposed for tests.
struct FollowPose {
    eng::Vec3 position;
    float yaw;
};
FollowPose followPose(eng::Vec3 cameraPos, float cameraYaw, eng::Vec3 targetPos, float targetYaw,
                      float distance, float height, float heightDamping, float rotationDamping,
                      float side, float dt);
