#pragma once
// Logs the pointer events its interface object receives.
#include "engine/core/Behaviour.h"

class CarRace : public eng::Behaviour {
    HAULER_COMPONENT(CarRace)
public:
    void onPointerClick() override;
    void onPointerDown() override;
    void onPointerEnter() override;
};
