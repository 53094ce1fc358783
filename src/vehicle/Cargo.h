#pragma once
// A piece of cargo on a trailer: when it touches the level's ground (it fell
// off), it shows the crash indicator and a second later ends the run.
#include <string>

#include "engine/core/Behaviour.h"

class HudCameraScript;

class Cargo : public eng::Behaviour {
    HAULER_COMPONENT(Cargo)
public:
    eng::Ref<eng::GameObject> crash;
    eng::Ref<eng::GameObject> hudCameraObj;
    eng::Ref<HudCameraScript> hudScript;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void onCollisionEnter(const eng::Collision& c) override;

    // Names of the level surfaces that mean the cargo is on the ground.
    static bool isGround(const std::string& name);

private:
    eng::Routine waitJgr();
};
