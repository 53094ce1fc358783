/*
 * Turns the object by the angle DriveScript::update stores, used as it is because it already
 * covers one frame.
 */
#include "ui/rotate_me.h"

#include "engine/core/Engine.h"
#include "game/GameKeys.h"

void rotate_me::update() {
    const float angle = engine().prefs().getFloat(game::pref::Rotatespeed);
    if (angle != 0) transform()->rotate(eng::Vec3{1, 0, 0}, angle, eng::Transform::Space::Self);
}
