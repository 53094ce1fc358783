/*
 * Fans registration and set-up out to the subsystems through functions that a macro declares by
 * name, so their headers are not needed here. Both lists run in the same fixed order, game first
 * and ghost last.
 */
#include "GameTypes.h"

#include "engine/core/TypeRegistry.h"

// Each subsystem defines its pair in <subsystem>/Register.cpp.
#define HAULER_SUBSYSTEM(name)                \
    void register_##name(eng::TypeRegistry&); \
    void install_##name(eng::Engine&);
// Declares register_game and install_game; a new subsystem needs a line here and a call in both
// functions below.
HAULER_SUBSYSTEM(game)
HAULER_SUBSYSTEM(vehicle)
HAULER_SUBSYSTEM(level)
HAULER_SUBSYSTEM(controls)
HAULER_SUBSYSTEM(cameras)
HAULER_SUBSYSTEM(world)
HAULER_SUBSYSTEM(menus)
HAULER_SUBSYSTEM(garage)
HAULER_SUBSYSTEM(ads)
HAULER_SUBSYSTEM(ui)
HAULER_SUBSYSTEM(ghost)
#undef HAULER_SUBSYSTEM

void registerGameTypes(eng::TypeRegistry& reg) {
    register_game(reg); register_vehicle(reg); register_level(reg); register_controls(reg); register_cameras(reg);
    register_world(reg); register_menus(reg); register_garage(reg); register_ads(reg); register_ui(reg);
    register_ghost(reg);
}

void installGame(eng::Engine& e) {
    install_game(e); install_vehicle(e); install_level(e); install_controls(e); install_cameras(e);
    install_world(e); install_menus(e); install_garage(e); install_ads(e); install_ui(e);
    install_ghost(e);
}
