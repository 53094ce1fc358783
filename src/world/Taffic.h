#pragma once
// The simplest traffic car: drives straight ahead at a fixed speed and, while
// inside a turn zone (a trigger tagged "signal"), swings toward the heading
// of its heading holder, so that it takes a turn and drives on.
#include "engine/core/Behaviour.h"

class Taffic : public eng::Behaviour {
    HAULER_COMPONENT(Taffic)
public:
    float speed = 0;
    eng::Ref<eng::GameObject> tempobj;

    static constexpr float kTurnRate = 3.0f;
    static constexpr float kHeadingYaw = 90.0f;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onTriggerEnter(eng::Collider* other) override;
    void onTriggerExit(eng::Collider* other) override;

    bool turning() const { return turn; }

private:
    bool turn = false;
};
