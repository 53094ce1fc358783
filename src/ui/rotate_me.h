#pragma once
// Spins its object about the local x axis by the wheel angle the vehicles
// share under "Rotatespeed" (already scaled by the frame time).
#include "engine/core/Behaviour.h"

class rotate_me : public eng::Behaviour {
    HAULER_COMPONENT(rotate_me)
public:
    void update() override;
};
