#pragma once
// The visible half of the two-piece navigation arrow: turns toward the
// current waypoint of the `ArrowCollider` on `arrowCollider`.
#include "engine/core/Behaviour.h"

class ArrowCollider;

class Arrow : public eng::Behaviour {
    HAULER_COMPONENT(Arrow)
public:
    eng::Ref<eng::GameObject> arrowCollider;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;

private:
    eng::Ref<ArrowCollider> arrowColliderScript;
};
