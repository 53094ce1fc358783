#include "menus/PanelInMotion.h"

#include "engine/core/Engine.h"

void PanelInMotion::start() {
    for (eng::Collider* c : gameObject()->getComponentsInChildren<eng::Collider>(true))
        if (c->enabled()) colliders_.emplace_back(c);
    last_ = transform()->position();
}

// After every update of the frame: the state holds for the next frame's
// pointer tests, whichever behaviour moved the panel (tween or animation).
void PanelInMotion::lateUpdate() {
    const eng::Vec3 p = transform()->position();
    const eng::Vec3 d = p - last_;
    last_ = p;
    const bool moving = d.x * d.x + d.y * d.y + d.z * d.z > 1e-10f || engine().tweens().count(gameObject()) > 0;
    if (moving == moving_) return;
    moving_ = moving;
    for (auto& c : colliders_)
        if (c) c->setEnabled(!moving);
}
