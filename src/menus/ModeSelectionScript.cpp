/*
 * Waits for a pointer release over one of three buttons and loads the scene that belongs to it.
 * The two mode buttons lead to the same truck selection scene and differ only in the level number
 * they store in the preferences first.
 */
#include "menus/ModeSelectionScript.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "menus/PointerHit.h"

void ModeSelectionScript::reflect(eng::Reflector& r) {
    r.field("carrerButton", carrerButton);
    r.field("freemodeButton", freemodeButton);
    r.field("backButton", backButton);
}

void ModeSelectionScript::update() {
    auto& e = engine();
    if (menus::releasedOverCollider(e, e.mainCamera(), hit)) btnFunctions(hit);
    // Tested after the buttons and independently of them, for as long as the key is held.
    if (e.input().getKey(eng::key::Escape)) e.loadScene(game::scene::MainMenu);
}

void ModeSelectionScript::btnFunctions(const eng::RaycastHit& mhit) {
    auto& e = engine();
    if (menus::hitIs(mhit, carrerButton.get())) {
        e.prefs().setInt(game::pref::Level, 1);
        e.loadScene(game::scene::TruckSelection);
    }
    if (menus::hitIs(mhit, freemodeButton.get())) {
        e.prefs().setInt(game::pref::Level, game::scene::kFreeModeLevel);
        e.loadScene(game::scene::TruckSelection);
    }
    if (menus::hitIs(mhit, backButton.get())) e.loadScene(game::scene::MainMenu);
}
