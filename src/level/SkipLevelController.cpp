/*
 * Stops time behind a confirmation dialog and turns a yes into a skipped level on the results
 * screen. skipLevelButton() sets the time scale to 0, and both answers must set it back to 1.
 */
#include "level/SkipLevelController.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"

using namespace eng;

SkipLevelController::SkipLevelController() {
    onMessage("skipLevelButton", [this] { skipLevelButton(); });
    onMessage("skipLevelDialogYesButton", [this] { skipLevelDialogYesButton(); });
    onMessage("skipLevelDialogNoButton", [this] { skipLevelDialogNoButton(); });
}

void SkipLevelController::reflect(Reflector& r) { r.field("skipLevelDialog", skipLevelDialog); }

void SkipLevelController::skipLevelButton() {
    engine().setTimeScale(0);
    if (GameObject* d = skipLevelDialog.get()) d->setActive(true);
}

void SkipLevelController::skipLevelDialogYesButton() {
    engine().setTimeScale(1);
    Prefs& p = engine().prefs();
    const int unlocked = p.getInt(game::pref::UnlockedLevel);
    // Only skipping the newest unlocked level opens another: with 5 unlocked, skipping 5 gives 6,
    // while skipping a replayed 3 changes nothing. The kLastLevel test stops the count at the end.
    if (unlocked < game::scene::kLastLevel && unlocked == p.getInt(game::pref::Level))
        p.setInt(game::pref::UnlockedLevel, unlocked + 1);
    p.setInt(game::pref::Earning, 0);
    p.setInt(game::pref::Time, 0);
    p.setString(game::pref::GameOver, game::outcome::LevelSkipped);
    engine().loadScene(game::scene::GameOver);
}

void SkipLevelController::skipLevelDialogNoButton() {
    engine().setTimeScale(1);
    if (GameObject* d = skipLevelDialog.get()) d->setActive(false);
}
