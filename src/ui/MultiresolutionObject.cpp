/*
 * Applies the aspect factor to its own x scale and x position at start, and to the x position of
 * another object when a MultiScaleX message names one. Each application multiplies the current
 * local value, so repeating it on the same object compounds the stretch.
 */
#include "ui/MultiresolutionObject.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "ui/MultiresScale.h"

MultiresolutionObject::MultiresolutionObject() {
    // The name is looked up when the message arrives, not when it is bound; MultiScaleX ignores a
    // null result.
    onMessageArg("MultiScaleX", [this](const eng::MsgArg& a) { MultiScaleX(engine().find(eng::msgArgText(a))); });
}

void MultiresolutionObject::reflect(eng::Reflector& r) {
    r.field("x", x);
    r.field("y", y);
}

void MultiresolutionObject::start() {
    // Whatever the scene set, the design space is 800 x 480.
    x = 800;
    y = 480;
    auto& platform = engine().platform();
    platform.setOrientation(eng::Orientation::LandscapeLeft);
    render = getComponent<eng::SpriteRenderer>();
    const float w = (float)platform.screenWidth();
    const float h = (float)platform.screenHeight();
    eng::Transform* t = transform();
    eng::Vec3 s = t->localScale();
    s.x = multires::aspectFactor(s.x, w, h);
    t->setLocalScale(s);
    eng::Vec3 p = t->localPosition();
    p.x = multires::aspectFactor(p.x, w, h);
    t->setLocalPosition(p);
}

void MultiresolutionObject::MultiScaleX(eng::GameObject* obj) {
    if (!obj) return;
    auto& platform = engine().platform();
    const float w = (float)platform.screenWidth();
    const float h = (float)platform.screenHeight();
    eng::Transform* t = obj->transform();
    eng::Vec3 p = t->localPosition();
    p.x = multires::aspectFactor(p.x, w, h);
    t->setLocalPosition(p);
}
