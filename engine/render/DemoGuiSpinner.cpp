/*
 * Draws one texture in the GUI pass, turned by an angle taken from the engine clock, so no state
 * is kept between frames.
 */
#include "engine/render/DemoGuiSpinner.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

namespace eng {

void DemoGuiSpinner::reflect(Reflector& r) {
    r.field("texture", texture);
    r.field("anchor", anchor);
    r.field("size", size);
    r.field("degreesPerSecond", degreesPerSecond);
    r.field("startAngle", startAngle);
    r.field("tint", tint);
    r.field("depth", depth);
}

void DemoGuiSpinner::onGUI() {
    if (!texture) return;
    Gui& g = engine().gui();
    const Vec2 c{anchor.x * float(Screen::width()), anchor.y * float(Screen::height())};
    const float angle = startAngle + degreesPerSecond * float(engine().time().time);
    g.color = tint;
    g.depth = depth;
    g.rotateAroundPivot(angle, c);
    // Height scales both axes, keeping proportions: size 128 becomes 192 pixels on a 1080-high
    // screen.
    const Vec2 sz = size * (float(Screen::height()) / 720.f);
    g.drawTexture({c.x - sz.x / 2, c.y - sz.y / 2, sz.x, sz.y}, texture);
}

}  // namespace eng
