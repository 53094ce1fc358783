/*
 * Multiplies the object's local scale once, in awake(), by the screen's aspect over the design
 * aspect, when that is below 1.
 */
#include "menus/OverlayFit.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

void OverlayFit::reflect(eng::Reflector& r) { r.field("designAspect", designAspect); }

float OverlayFit::fitScale(float w, float h, float designAspect) {
    // Written as negations so that NaN is caught too; a zero height or aspect never reaches the
    // division.
    if (!(w > 0) || !(h > 0) || !(designAspect > 0)) return 1.0f;
    // A 4:3 screen with a 16:9 design gives 1.333 / 1.778 = 0.75.
    return std::min(1.0f, (w / h) / designAspect);
}

void OverlayFit::awake() {
    const float k = fitScale((float)engine().platform().screenWidth(), (float)engine().platform().screenHeight(),
                             designAspect);
    if (k >= 1.0f) return;
    eng::Transform* t = transform();
    t->setLocalScale(t->localScale() * k);
}
