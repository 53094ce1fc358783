/*
 * Lets a grounded rear wheel skid under throttle below 300 rpm, even when its sideways slip stays
 * under skidAt.
 */
#include "vehicle/SkidMarks.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/physics/WheelCollider.h"

void SkidMarks::reflect(eng::Reflector& r) {
    reflectShared(r);
    r.field("rearWheel", rearWheel);
}

bool SkidMarks::spinUp(const eng::WheelCollider& w, const eng::WheelHit& hit) const {
    return rearWheel && w.rpm() < kSpinUpRpm && engine().input().getAxis("Vertical") > 0 && hit.collider != nullptr;
}
