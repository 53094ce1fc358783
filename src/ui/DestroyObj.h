#pragma once
// Destroys its own object once it has lived `destroyAfter` seconds of game time.
#include "engine/core/Behaviour.h"

class DestroyObj : public eng::Behaviour {
    HAULER_COMPONENT(DestroyObj)
public:
    float destroyAfter = 2.0f;

    void reflect(eng::Reflector& r) override;
    void update() override;
    float elapsed() const { return timer; }

private:
    float timer = 0;
};
