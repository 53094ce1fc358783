#pragma once
// The skid emitter of a driven rear wheel: it also marks the road and squeals
// while the wheel spins up slowly under throttle.
#include "vehicle/SkidEmitter.h"

class SkidMarks : public SkidEmitter {
    HAULER_COMPONENT(SkidMarks)
public:
    bool rearWheel = false;

    void reflect(eng::Reflector& r) override;
    void SkidMesh() { layMark(); }

    static constexpr float kSpinUpRpm = 300;

protected:
    bool spinUp(const eng::WheelCollider& w, const eng::WheelHit& hit) const override;
};
