#pragma once
// The main menu's showcase truck: drives toward its mark and stops there for good.
#include "engine/core/Behaviour.h"

class TruckMainMenu : public eng::Behaviour {
    HAULER_COMPONENT(TruckMainMenu)
public:
    void reflect(eng::Reflector& r) override;
    void update() override;
    void onTriggerEnter(eng::Collider* other) override;

    eng::Ref<eng::GameObject> target;
    bool flag = true;

    static constexpr float kSpeed = 10.0f;  // units per second of game time
};
