#pragma once
// Bobs its object: an endless ping-pong move half a unit up and back.
#include "engine/core/Behaviour.h"

class ArrowMov : public eng::Behaviour {
    HAULER_COMPONENT(ArrowMov)
public:
    static constexpr float kRise = 0.5f;
    static constexpr float kTime = 0.6f;
    void start() override;
    // An endless linear ping-pong move in world space to (to.x, to.y), z untouched.
    static void pingPong(eng::GameObject* obj, eng::Vec3 to, float time);
};
