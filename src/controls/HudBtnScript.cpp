/*
 * Reflects the HUD camera reference ahead of the fields PressLook shares.
 */
#include "controls/HudBtnScript.h"

#include "engine/core/Components.h"
#include "engine/core/Reflect.h"

void HudBtnScript::reflect(eng::Reflector& r) {
    r.field("hudCamera", hudCamera);
    PressLook::reflect(r);
}
