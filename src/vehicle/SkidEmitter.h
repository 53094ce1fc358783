#pragma once
// What the two skid emitters share: on the scene object of a wheel collider,
// every frame a wheel that slides sideways hard enough lays one "Mark" quad
// joined to the last one (a strip that fades from its tail as each quad
// removes itself) and spawns a skid-sound copy at a limited rate.
#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"

namespace eng {
class WheelCollider;
struct WheelHit;
}  // namespace eng

class SkidEmitter : public eng::Behaviour {
public:
    float currentFrictionValue = 0;
    float skidAt = 1.5f;
    float soundEmition = 15.0f;
    float soundWait = 0;
    std::shared_ptr<eng::ObjectTemplate> skidSoundTemplate;  // the scenes' "skidSound"
    float markWidth = 0.2f;
    eng::Vec3 lastPos[2] = {eng::Vec3(0), eng::Vec3(0)};
    eng::Material skidMaterial;

    void update() override;
    bool isSkidding() const { return skidding != 0; }

protected:
    void reflectShared(eng::Reflector& r);
    // Laying marks without sideways slip (a wheel spinning up), by variant.
    virtual bool spinUp(const eng::WheelCollider& w, const eng::WheelHit& hit) const = 0;
    // Builds, places and remembers one mark quad for this frame.
    void layMark();

private:
    int skidding = 0;
};
