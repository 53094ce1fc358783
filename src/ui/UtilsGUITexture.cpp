/*
 * Divides by either the writable design size or the display size, which is read on each call, so
 * results follow a change of either.
 */
#include "ui/UtilsGUITexture.h"

#include "engine/core/Components.h"

float UtilsGUITexture::DESIGN_SCREEN_WIDTH_PIXELS = 960.0f;
float UtilsGUITexture::DESIGN_SCREEN_HEIGHT_PIXELS = 640.0f;

float UtilsGUITexture::getRatioOfX() {
    // A display 1920 pixels wide gives 1920 / 960 = 2.
    return static_cast<float>(eng::Screen::displayWidth()) / DESIGN_SCREEN_WIDTH_PIXELS;
}
float UtilsGUITexture::getRatioOfY() {
    return static_cast<float>(eng::Screen::displayHeight()) / DESIGN_SCREEN_HEIGHT_PIXELS;
}
// 480 gives 0.5 whatever the display, while the position functions below depend on its real size.
float UtilsGUITexture::getScaledWidth(float value) { return value / DESIGN_SCREEN_WIDTH_PIXELS; }
float UtilsGUITexture::getScaledHeight(float value) { return value / DESIGN_SCREEN_HEIGHT_PIXELS; }
float UtilsGUITexture::getScaledPositionX(float value) {
    return value / static_cast<float>(eng::Screen::displayWidth());
}
float UtilsGUITexture::getScaledPositionY(float value) {
    return value / static_cast<float>(eng::Screen::displayHeight());
}
