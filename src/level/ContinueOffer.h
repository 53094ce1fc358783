#pragma once
// Opens the HUD's continue dialog when, with a life left, the truck lies on
// its side or roof, is stuck with the accelerator held, or has fallen below
// the road: yes puts it back at its last respawn point, no ends the run.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

class HudCameraScript;

class ContinueOffer : public eng::Behaviour {
    HAULER_COMPONENT(ContinueOffer)
public:
    eng::Ref<HudCameraScript> hud;
    // Tipped: the truck's up axis within this of the horizontal (0.5: 60 degrees of roll).
    float tippedUp = 0.5f;
    float tippedSeconds = 1.0f;
    // Stuck: no more than this far in this long while the accelerator is held.
    float stuckDistance = 0.5f;
    float stuckSeconds = 4.0f;
    // Fallen: this far below the last respawn point.
    float fallDepth = 5.0f;

    enum class Reason { None, Tipped, Stuck, Fallen };

    void reflect(eng::Reflector& r) override;
    void update() override;
    void open(Reason why);
    bool dialogOpen() const;

private:
    float tipped_ = 0, stuck_ = 0;
    eng::Vec3 anchor_{0};
    bool anchored_ = false;
};
