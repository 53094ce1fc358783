#pragma once
// A countdown of whole seconds of game time that keeps what is left in the
// preference store ("RemaningTime") and raises `triger` once used up.
#include "engine/core/Behaviour.h"

class Timer : public eng::Behaviour {
    HAULER_COMPONENT(Timer)
public:
    float remaningTime = 10;
    float trigerTimer = 70;
    bool triger = false;
    float delay = 1;
    float nextUsage = 0;

    Timer();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void showCounter();
};
