/*
 * Moves the object along its own forward axis each frame and turns it to the target, until the
 * target's collider triggers it.
 */
#include "menus/TruckMainMenu.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"

void TruckMainMenu::reflect(eng::Reflector& r) {
    r.field("target", target);
    r.field("flag", flag);
}

void TruckMainMenu::update() {
    if (!flag) return;
    auto* t = transform();
    t->translate(eng::math::forward() * (kSpeed * engine().deltaTime()), eng::Transform::Space::Self);
    if (target) t->lookAt(target->transform()->position(), eng::math::up());
}

void TruckMainMenu::onTriggerEnter(eng::Collider* other) {
    // Other colliders do not stop the drive, and without a target nothing does.
    if (!other || !target || other->gameObject() != target.get()) return;
    engine().prefs().setInt(game::pref::pausetouch, 1);
    flag = false;
}
