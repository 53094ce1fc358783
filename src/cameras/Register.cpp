#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "cameras/SmoothFollowCSharp.h"
#include "cameras/smoothMainMenu.h"
#include "cameras/smoothfollowTr.h"
#include "cameras/cameraShake.h"

// Component types of this subsystem, by their scene-data names.
void register_cameras(eng::TypeRegistry& reg) {
    reg.add<SmoothFollowCSharp>();
    reg.add<smoothMainMenu>();
    reg.add<smoothfollowTr>();
    reg.add<cameraShake>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_cameras(eng::Engine& e) {
    (void)e;
}
