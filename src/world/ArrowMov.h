#pragma once
// Bobs its object: an endless ping-pong move half a unit up and back.
#include "engine/core/Behaviour.h"

class ArrowMov : public eng::Behaviour {
    HAULER_COMPONENT(ArrowMov)
public:
    static constexpr float kRise = 0.5f;
    static constexpr float kTime = 0.6f;
    void start() override;
};
