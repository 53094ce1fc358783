#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "ghost/GhostTruck.h"

// Component types of this subsystem, by their scene-data names.
void register_ghost(eng::TypeRegistry& reg) { reg.add<GhostTruck>(); }

// Process-wide set-up of this subsystem, once the engine exists.
void install_ghost(eng::Engine&) {}
