/*
 * Multiplies the object's own local x scale and x position by the shared aspect factor at start,
 * leaving y and z as authored.
 */
#include "ui/Multires.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "ui/MultiresScale.h"

void Multires::start() {
    x = 800;
    y = 480;
    auto& platform = engine().platform();
    const float w = (float)platform.screenWidth();
    const float h = (float)platform.screenHeight();
    platform.setOrientation(eng::Orientation::LandscapeLeft);
    render = getComponent<eng::SpriteRenderer>();
    eng::Transform* t = transform();
    eng::Vec3 s = t->localScale();
    // On 1280 x 720 a scale of 1 becomes 1280 * 0.6 / 720, about 1.067.
    s.x = multires::aspectFactor(s.x, w, h);
    t->setLocalScale(s);
    eng::Vec3 p = t->localPosition();
    p.x = multires::aspectFactor(p.x, w, h);
    t->setLocalPosition(p);
}
