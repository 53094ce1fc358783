#pragma once
// A prop spinning about its local axes at `speed` degrees per second; the x
// spin stops while the world is frozen ("pausetouch"), the others go on.
#include "engine/core/Behaviour.h"

class ObjectRotation : public eng::Behaviour {
    HAULER_COMPONENT(ObjectRotation)
public:
    float speed = 0;
    bool x = false, y = false, z = false;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
};
