#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "controls/BtnScript.h"
#include "controls/HudBtnScript.h"
#include "controls/Rotation.h"
#include "controls/touchBrake.h"
#include "controls/touchrace.h"

// Component types of this subsystem, by their scene-data names.
void register_controls(eng::TypeRegistry& reg) {
    reg.add<Rotation>();
    reg.add<touchrace>();
    reg.add<touchBrake>();
    reg.add<HudBtnScript>();
    reg.add<BtnScript>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_controls(eng::Engine& e) {
    (void)e;
}
