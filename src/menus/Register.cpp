#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

// Component types of this subsystem, by their scene-data names.
void register_menus(eng::TypeRegistry& reg) {
    (void)reg;
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_menus(eng::Engine& e) {
    (void)e;
}
