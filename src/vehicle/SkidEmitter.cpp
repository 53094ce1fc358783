#include "vehicle/SkidEmitter.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/physics/WheelCollider.h"
#include "game/SceneContract.h"
#include "ui/DestroyObj.h"

using namespace eng;

void SkidEmitter::reflectShared(Reflector& r) {
    r.field("skidAt", skidAt);
    r.field("soundEmition", soundEmition);
    r.field("skidSound", skidSoundTemplate);
    r.field("markWidth", markWidth);
    r.field("skidMaterial", skidMaterial);
}

void SkidEmitter::update() {
    WheelCollider* w = getComponent<WheelCollider>();
    if (!w) return;
    // With the clock stopped the wheel does not move: marks laid then would
    // pile up on one spot and never age away (they count game time).
    if (engine().deltaTime() <= 0) return;
    WheelHit hit;
    w->getGroundHit(hit);  // in the air: no collider, no slip
    currentFrictionValue = std::fabs(hit.sidewaysSlip);
    const bool skid = currentFrictionValue >= skidAt || spinUp(*w, hit);
    if (skid && soundWait <= 0) {
        if (skidSoundTemplate) engine().instantiate(*skidSoundTemplate, hit.point, Quat(1, 0, 0, 0));
        soundWait = 1;
    }
    soundWait -= engine().deltaTime() * soundEmition;
    if (!skid) skidding = 0;
    else layMark();
}

void SkidEmitter::layMark() {
    WheelCollider* w = getComponent<WheelCollider>();
    WheelHit hit;
    if (w) w->getGroundHit(hit);
    const Vec3 P = hit.point;
    // Across the wheel's own x axis, a centimetre above the road along its up.
    const Quat R = math::euler(transform()->eulerAngles());
    const Vec3 left = P + R * Vec3(-markWidth, 0.01f, 0), right = P + R * Vec3(markWidth, 0.01f, 0);

    auto mesh = std::make_shared<Mesh>();
    if (skidding == 0) {
        mesh->vertices = {right, left, left, right};  // no length yet: it only seeds the strip
        skidding = 1;
    } else {
        mesh->vertices = {lastPos[1], lastPos[0], left, right};
    }
    lastPos[0] = mesh->vertices[2];
    lastPos[1] = mesh->vertices[3];
    mesh->triangles = {0, 1, 2, 2, 3, 0};
    mesh->recalculateNormals();
    mesh->uv = {Vec2(1, 0), Vec2(0, 0), Vec2(0, 1), Vec2(1, 1)};
    mesh->recalculateBounds();

    GameObject* mark = engine().createObject(game::objname::Mark);
    mark->addComponent<MeshFilter>()->setMesh(mesh);
    MeshRenderer* mr = mark->addComponent<MeshRenderer>();
    mr->materials = {skidMaterial};
    mr->castShadows = false;
    mark->addComponent<DestroyObj>();
}
