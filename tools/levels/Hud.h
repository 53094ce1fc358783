#pragma once
#include "Json.h"

namespace lv {

// The "Hud Camera" object with its HUD and the level referee, wired to the
// scene's trucks ("truck1" ... "truck6") and cameras ("outsideCamera", "outsideCamera1").
J hud(int level);

// The resource "Skip Level GamePlay": the skip button and its dialog.
J skipLevelGamePlay();

}  // namespace lv
