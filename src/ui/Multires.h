#pragma once
// Stretches a sprite object's horizontal scale and position from the
// 800 x 480 design aspect to the screen's, once, before its first frame.
#include "engine/core/Behaviour.h"

namespace eng { class SpriteRenderer; }

class Multires : public eng::Behaviour {
    HAULER_COMPONENT(Multires)
public:
    void start() override;

private:
    float x = 0;
    float y = 0;
    eng::SpriteRenderer* render = nullptr;
};
