#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "level/ContinueOffer.h"
#include "level/HudCameraScript.h"
#include "level/SkipLevelController.h"
#include "level/Timer.h"

// Component types of this subsystem, by their scene-data names.
void register_level(eng::TypeRegistry& reg) {
    reg.add<HudCameraScript>();
    reg.add<SkipLevelController>();
    reg.add<Timer>();
    reg.add<ContinueOffer>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_level(eng::Engine& e) {
    (void)e;
}
