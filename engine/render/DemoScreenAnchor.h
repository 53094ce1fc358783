#pragma once
#include "engine/core/Behaviour.h"

namespace eng {

// Demo only: keeps a HUD object at a point of its camera's viewport (origin
// bottom-left), so the overlay hugs the screen edges whatever the window's shape.
class DemoScreenAnchor final : public Behaviour {
    HAULER_COMPONENT(DemoScreenAnchor)
public:
    Vec2 viewport{0.5f, 0.5f};
    Vec2 offset{0, 0};  // world units from that point, along the camera's right and up
    float distance = 5;  // in front of the camera

    void reflect(Reflector& r) override;
    void lateUpdate() override;
};

}  // namespace eng
