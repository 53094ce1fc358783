#pragma once
// A placeholder the scenes carry for their sound set-up; it does nothing.
#include "engine/core/Behaviour.h"

class SoundManager : public eng::Behaviour {
    HAULER_COMPONENT(SoundManager)
public:
    void start() override {}
    void update() override {}
};
