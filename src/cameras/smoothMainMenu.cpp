/*
 * Follows the truck, then loads the preset of the saved cam value for the next step. start sets
 * the two selection preferences to the values fireView leaves when a flight ends.
 */
#include "cameras/smoothMainMenu.h"

#include <iterator>

#include "engine/core/Engine.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"

using namespace eng;

void smoothMainMenu::start() {
    engine().prefs().setInt(game::pref::selectionOn, 0);
    engine().prefs().setInt(game::pref::selection, 1);
}

bool smoothMainMenu::applyPreset(int cam) {
    struct Preset { float distance, height, side; };
    static constexpr Preset kPresets[] = {{30, 12, 110}, {35, 20, 0}, {20, 10, 0}, {25, 14, 0}, {30, 18, 80}};
    // A value outside 0 to 4 keeps the current view; the damping fields are not part of these
    // presets.
    if (cam < 0 || cam >= (int)std::size(kPresets)) return false;
    distance = kPresets[cam].distance;
    height = kPresets[cam].height;
    side = kPresets[cam].side;
    return true;
}

void smoothMainMenu::lateUpdate() {
    if (!findTarget(game::tag::Truck)) return;
    followStep(engine().deltaTime());
    applyPreset(engine().prefs().getInt(game::pref::cam));
}
