#pragma once
// Sizes a screen-space texture in pixels from a 480 x 320 reference screen,
// keeping its proportions.
#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"

namespace eng { class GUITexture; }

class MultiResSceneObject : public eng::Behaviour {
    HAULER_COMPONENT(MultiResSceneObject)
public:
    void reflect(eng::Reflector& r) override;
    void awake() override;
    void start() override;

    int pixelWidth = 155;
    int pixelHeight = 190;
    int stdResWidth = 480;
    int stdResHeight = 320;

private:
    eng::Ref<eng::GUITexture> SelfTexture;
};
