/*
 * Drives a vehicle chooser by pointer releases rather than bound click handlers. Each update looks
 * for a release over a collider under HudCamera, lets buttonFunctions match the hit against the
 * four buttons, then refreshes the arrows and polls Escape. selectedBus is the state these steps
 * share, and the select button hands it to later scenes through the prefs store.
 */
#include "garage/VehicleSelection.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "garage/ListHelpers.h"
#include "menus/PointerHit.h"

void VehicleSelection::reflect(eng::Reflector& r) {
    r.field("HudCamera", HudCamera);
    r.field("leftButton", leftButton);
    r.field("rightButton", rightButton);
    r.field("backButton", backButton);
    r.field("selectButton", selectButton);
    r.field("List", List);
    r.field("selectedBus", selectedBus);
    r.field("selectSound", selectSound);
    r.field("clickSound", clickSound);
}

void VehicleSelection::update() {
    auto& e = engine();
    if (menus::releasedOverCollider(e, HudCamera.get(), hit)) buttonFunctions(hit);
    // Comes after the click handling, so the arrows follow the new index in the same frame. Four
    // entries give the range 0 to 3.
    setLeftRightButtons(selectedBus, 0, (int)List.size() - 1);
    if (e.input().getKey(eng::key::Escape)) e.loadScene(game::scene::ModeSelection);
}

void VehicleSelection::setLeftRightButtons(int number, int min, int max) {
    garage::setLeftRightButtons(leftButton.get(), rightButton.get(), number, min, max);
}

void VehicleSelection::buttonFunctions(const eng::RaycastHit& mhit) {
    auto& e = engine();
    if (menus::hitIs(mhit, backButton.get())) e.loadScene(game::scene::ModeSelection);
    if (menus::hitIs(mhit, selectButton.get())) {
        const int level = e.prefs().getInt(game::pref::Level);
        // Stored one-based: index 0 is saved as 1, index 2 as 3.
        e.prefs().setInt(game::pref::Truck, selectedBus + 1);
        if (level == game::scene::kFreeModeLevel) e.loadScene(game::scene::levelSceneName(level));
        else e.loadScene(game::scene::LevelSelection);
    }
    if (menus::hitIs(mhit, leftButton.get())) {
        selectedBus -= 1;
        garage::showOnly(List, selectedBus);
    }
    if (menus::hitIs(mhit, rightButton.get())) {
        selectedBus += 1;
        garage::showOnly(List, selectedBus);
    }
}
