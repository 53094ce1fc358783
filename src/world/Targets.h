#pragma once
// On the "Hud Camera": the level's checkpoints in order and the current one.
#include <vector>

#include "engine/core/Behaviour.h"

class Targets : public eng::Behaviour {
    HAULER_COMPONENT(Targets)
public:
    std::vector<eng::Ref<eng::GameObject>> targets;
    eng::Ref<eng::GameObject> currentTarget;
    int count = 0;

    Targets();
    void reflect(eng::Reflector& r) override;
    void start() override;
    // Logs the counter, then makes entry `count` current (the last one past the end).
    void nexttarget();
};
