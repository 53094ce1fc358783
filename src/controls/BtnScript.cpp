/*
 * Supplies the engine's current main camera, asked for on each call.
 */
#include "controls/BtnScript.h"

#include "engine/core/Engine.h"

eng::Camera* BtnScript::rayCamera() const { return engine().mainCamera(); }
