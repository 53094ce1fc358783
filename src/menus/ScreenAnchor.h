#pragma once
// Keeps an overlay object at a horizontal point of its camera's view (0 the
// left edge, 1 the right edge) plus an offset, so buttons near the edges stay
// there on wider or narrower screens. Height and depth stay as authored.
#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"

class ScreenAnchor : public eng::Behaviour {
    HAULER_COMPONENT(ScreenAnchor)
public:
    void reflect(eng::Reflector& r) override;
    void start() override { place(); }
    void lateUpdate() override;

    eng::Ref<eng::Camera> camera;  // empty: the scene's main camera
    float viewportX = 0.5f;
    float offsetX = 0;             // world units to the right of that point

private:
    void place();
    int placedW_ = -1, placedH_ = -1;
};
