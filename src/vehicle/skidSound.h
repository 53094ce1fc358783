#pragma once
// The basic skid emitter: marks and sound while the wheel slides sideways.
#include "vehicle/SkidEmitter.h"

class skidSound : public SkidEmitter {
    HAULER_COMPONENT(skidSound)
public:
    void reflect(eng::Reflector& r) override;
    void skidMesh() { layMark(); }

protected:
    bool spinUp(const eng::WheelCollider&, const eng::WheelHit&) const override { return false; }
};
