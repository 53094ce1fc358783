#pragma once
// Shrinks a menu overlay, laid out for a 16:9 screen, evenly on narrower
// screens so nothing falls off the sides; wider screens keep it as laid out.
// Runs when the object is created, before any button takes its place.
#include "engine/core/Behaviour.h"

class OverlayFit : public eng::Behaviour {
    HAULER_COMPONENT(OverlayFit)
public:
    void reflect(eng::Reflector& r) override;
    void awake() override;

    float designAspect = 16.0f / 9.0f;

    // The overlay's scale for a screen: 1 at or above the design aspect.
    static float fitScale(float screenW, float screenH, float designAspect);
};
