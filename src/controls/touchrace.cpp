/*
 * On a press, copies the HUD's direction into accelerator, or 0 without a HUD, and sets raceOn.
 */
#include "controls/touchrace.h"

#include "engine/core/Components.h"
#include "level/HudCameraScript.h"
#include "vehicle/DriveScript.h"

void touchrace::pressed(DriveScript& ds) {
    eng::Camera* cam = Camra.get();
    HudCameraScript* hud = cam ? cam->gameObject()->getComponent<HudCameraScript>() : nullptr;
    ds.accelerator = hud ? hud->direction : 0.f;
    ds.raceOn = true;
}
