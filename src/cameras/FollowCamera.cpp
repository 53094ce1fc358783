/*
 * Moves a camera one smoothed step behind its target. Subclasses call findTarget and then
 * followStep, which passes the current pose and the fields to followPose and applies the result.
 * No smoothing state is stored: each step eases from the yaw and height read back from the
 * transform.
 */
#include "cameras/FollowCamera.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

using namespace eng;

void FollowCamera::reflect(Reflector& r) {
    r.field("target", target);
    r.field("tempObj", tempObj);
    r.field("distance", distance);
    r.field("height", height);
    r.field("heightDamping", heightDamping);
    r.field("rotationDamping", rotationDamping);
    r.field("side", side);
}

bool FollowCamera::findTarget(const char* tag) {
    GameObject* obj = engine().findWithTag(tag);
    tempObj = Ref<GameObject>(obj);
    // A miss clears both references, so an old target is not followed further.
    target = obj ? Ref<Transform>(obj->transform()) : Ref<Transform>();
    return obj != nullptr;
}

FollowPose followPose(Vec3 cameraPos, float cameraYaw, Vec3 targetPos, float targetYaw, float distance,
                      float height, float heightDamping, float rotationDamping, float side, float dt) {
    const float wantedYaw = targetYaw + side;
    const float wantedHeight = targetPos.y + height;
    // With damping 3 and dt 0.02 the factor is 0.06, closing 6% of the gap; the clamp keeps a long
    // frame from overshooting.
    const float yaw = math::lerpAngle(cameraYaw, wantedYaw, math::clamp01(rotationDamping * dt));
    const float y = math::lerp(cameraPos.y, wantedHeight, math::clamp01(heightDamping * dt));
    Vec3 p = targetPos - (math::euler(0, yaw, 0) * math::forward()) * distance;
    p.y = y;
    return {p, yaw};
}

void FollowCamera::followStep(float dt) {
    Transform* t = target.get();
    Transform* c = transform();
    if (!t || !c) return;
    const Vec3 tp = t->position();
    const FollowPose pose = followPose(c->position(), c->eulerAngles().y, tp, t->eulerAngles().y, distance,
                                       height, heightDamping, rotationDamping, side, dt);
    c->setPosition(pose.position);
    // Comes after the move, because the direction depends on the new position.
    c->lookAt(tp);
}
