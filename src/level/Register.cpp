#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "level/HudCameraScript.h"

// Component types of this subsystem, by their scene-data names.
void register_level(eng::TypeRegistry& reg) {
    reg.add<HudCameraScript>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_level(eng::Engine& e) {
    (void)e;
}
