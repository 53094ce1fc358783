#pragma once
// A one-shot checkpoint volume: the first collider that enters it (truck,
// traffic car, anything) switches it off and advances the level's targets.
#include "engine/core/Behaviour.h"

class Targets;

class Trigger : public eng::Behaviour {
    HAULER_COMPONENT(Trigger)
public:
    void start() override;
    void onTriggerEnter(eng::Collider* other) override;

private:
    eng::Ref<eng::GameObject> hudCamera;
    eng::Ref<Targets> targetScriptobj;
};
