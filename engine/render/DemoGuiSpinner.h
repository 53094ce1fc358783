#pragma once
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Assets.h"

namespace eng {

// Demo only: spins a texture in the GUI pass about its centre, placed as a
// fraction of the screen so it follows resizes.
class DemoGuiSpinner final : public Behaviour {
    HAULER_COMPONENT(DemoGuiSpinner)
public:
    std::shared_ptr<Texture> texture;
    Vec2 anchor{0.5f, 0.5f};  // centre, fraction of the screen (GUI coordinates, y down)
    Vec2 size{128, 128};      // pixels on a 720-pixel-high screen, scaled with it
    float degreesPerSecond = 45;
    float startAngle = 30;
    Color tint{1, 1, 1, 1};
    int depth = 0;

    void reflect(Reflector& r) override;
    void onGUI() override;
};

}  // namespace eng
