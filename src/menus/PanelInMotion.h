#pragma once
// A dialog panel that slides in or out takes no pointer while it moves: its
// colliders are switched off in the frames its position changes, so the
// buttons it crosses (but does not cover at rest) keep answering.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Physics.h"

class PanelInMotion : public eng::Behaviour {
    HAULER_COMPONENT(PanelInMotion)
public:
    void start() override;
    void lateUpdate() override;

    bool moving() const { return moving_; }

private:
    std::vector<eng::Ref<eng::Collider>> colliders_;  // the ones the scene enabled
    eng::Vec3 last_{0};
    bool moving_ = false;
};
