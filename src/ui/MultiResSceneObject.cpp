/*
 * Sizes the attached GUI texture once, scaling both authored dimensions by a single ratio; awake
 * must have found the texture first, since start only warns and returns without one.
 */
#include "ui/MultiResSceneObject.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

void MultiResSceneObject::reflect(eng::Reflector& r) {
    r.field("pixelWidth", pixelWidth);
    r.field("pixelHeight", pixelHeight);
    r.field("stdResWidth", stdResWidth);
    r.field("stdResHeight", stdResHeight);
}

void MultiResSceneObject::awake() {
    SelfTexture = getComponent<eng::GUITexture>();
}

void MultiResSceneObject::start() {
    if (!SelfTexture) {
        engine().log().warning("Failed to find a GUI Texture to use for MultiResSceneObject!");
        return;
    }
    const float w = (float)engine().platform().screenWidth();
    const float h = (float)engine().platform().screenHeight();
    // Portrait follows the height, landscape and square the width.
    float ratio = 0;
    if (h > w) ratio = stdResHeight != 0 ? h / (float)stdResHeight : 0.0f;
    else ratio = stdResWidth != 0 ? w / (float)stdResWidth : 0.0f;
    // On a 960 x 640 screen the ratio is 960 / 480 = 2, so 155 x 190 becomes 310 x 380. A zero
    // reference size gives ratio 0 and so an empty inset.
    SelfTexture->pixelInset = eng::Rect{0, 0, (float)pixelWidth * ratio, (float)pixelHeight * ratio};
}
