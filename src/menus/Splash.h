#pragma once
// The first scene: starts the ad manager, asks it for an interstitial and a
// rewarded advertisement, and hands over to the main menu 2.5 s later.
#include "engine/core/Behaviour.h"

class Splash : public eng::Behaviour {
    HAULER_COMPONENT(Splash)
public:
    Splash();
    void awake() override;
    void start() override;
    void wait();

    static constexpr double kDelay = 2.5;
};
