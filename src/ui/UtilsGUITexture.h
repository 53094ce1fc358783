#pragma once
// Converts values authored for a 960 x 640 design screen into the normalised
// fractions of screen-space textures. Class-level only; attachable to an
// object but without hooks.
#include "engine/core/Behaviour.h"

class UtilsGUITexture : public eng::Behaviour {
    HAULER_COMPONENT(UtilsGUITexture)
public:
    // Writable on purpose: a caller that changes them changes every later result.
    static float DESIGN_SCREEN_WIDTH_PIXELS;
    static float DESIGN_SCREEN_HEIGHT_PIXELS;

    // Display resolution over the design size.
    static float getRatioOfX();
    static float getRatioOfY();
    // Design pixels as a fraction of the design size.
    static float getScaledWidth(float value);
    static float getScaledHeight(float value);
    // Device pixels as a fraction of the display resolution.
    static float getScaledPositionX(float value);
    static float getScaledPositionY(float value);
};
