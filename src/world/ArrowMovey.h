#pragma once
// Swings its object back and forth without end: toward world x = the x of its
// local rotation quaternion and y = that quaternion's y + 2.
#include "engine/core/Behaviour.h"

class ArrowMovey : public eng::Behaviour {
    HAULER_COMPONENT(ArrowMovey)
public:
    static constexpr float kRise = 2.0f;
    static constexpr float kTime = 0.5f;
    void start() override;
};
