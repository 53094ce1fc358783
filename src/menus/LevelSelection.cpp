/*
 * Offers the levels as tiles on two pages and loads the chosen one. start() makes sure at least
 * level 1 is open and hides the locks of the open tiles. Each frame, update() hands a pointer
 * release to buttonUpFunction(), which changes pageNo, levelNum or the lock dialog, and
 * setButtons() then applies pageNo to the scene. An open tile loads through the delayed wait()
 * routine, while the next button loads the selected level at once.
 */
#include "menus/LevelSelection.h"

#include <algorithm>

#include "ads/SDKVeltoCore.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "menus/MenuTween.h"
#include "menus/PointerHit.h"

void LevelSelection::reflect(eng::Reflector& r) {
    r.field("Levels", Levels);
    r.field("page1", page1);
    r.field("page2", page2);
    r.field("leftButton", leftButton);
    r.field("rightButton", rightButton);
    r.field("backButton", backButton);
    r.field("nextButton", nextButton);
    r.field("loading", loading);
    r.field("lockDialog", lockDialog);
    r.field("lockDialogOkButton", lockDialogOkButton);
    r.field("pageNo", pageNo);
    r.field("levelNum", levelNum);
    r.field("unlockLevelNum", unlockLevelNum);
}

void LevelSelection::start() {
    auto& prefs = engine().prefs();
    // A stored 0 is raised to 1, so a player without progress still finds the first level open.
    if (prefs.getInt(game::pref::UnlockedLevel) == 0) prefs.setInt(game::pref::UnlockedLevel, 1);
    pageNo = 1;
    levelNum = 1;
    unlockLevelNum = prefs.getInt(game::pref::UnlockedLevel);
    unlockLevels(unlockLevelNum);
    SDKVeltoCore::showInterstitialAD(SdkMonitorType::Level);
}

void LevelSelection::update() {
    if (menus::releasedOverCollider(engine(), engine().mainCamera(), hit)) buttonUpFunction(hit);
    if (back_.pressed(engine().input())) engine().loadScene(game::scene::TruckSelection);
    // Called after the release is handled, so a page change shows in the same frame.
    setButtons();
}

void LevelSelection::unlockLevels(int num) {
    // The unlocked number can be larger than the number of tiles: 21 with 20 tiles opens 20. Zero
    // or less opens none.
    int n = std::min<int>(num, (int)Levels.size());
    for (int i = 0; i < n; ++i) {
        eng::GameObject* tile = Levels[i].get();
        if (!tile) continue;
        // The first child of a tile is taken to be its lock, so the order of children in the scene
        // matters.
        if (eng::Transform* lock = tile->transform()->child(0)) lock->gameObject()->setActive(false);
    }
}

void LevelSelection::setButtons() {
    auto set = [](const eng::Ref<eng::GameObject>& o, bool on) {
        if (o) o->setActive(on);
    };
    // Exactly one page is shown, with only the arrow that leads to the other. A page number other
    // than 1 or 2 leaves everything as it was.
    if (pageNo == 1) {
        set(page1, true);
        set(rightButton, true);
        set(page2, false);
        set(leftButton, false);
    } else if (pageNo == 2) {
        set(page2, true);
        set(leftButton, true);
        set(page1, false);
        set(rightButton, false);
    }
}

void LevelSelection::setLevelDefault() {
    engine().prefs().setInt(game::pref::Level, 1);
}

void LevelSelection::buttonUpFunction(const eng::RaycastHit& mhit) {
    auto& e = engine();
    for (size_t i = 0; i < Levels.size(); ++i) {
        if (!menus::hitIs(mhit, Levels[i].get())) continue;
        setLevelDefault();
        // Tiles count from 0 and levels from 1, so Levels[4] is level 5.
        levelNum = (int)i + 1;
        e.log().info("Level Number " + std::to_string(levelNum) + " is Clicked ");
        e.prefs().setInt(game::pref::Level, levelNum);
        // A level equal to the limit is open: with 5 unlocked, tile 5 starts and tile 6 brings the
        // lock dialog.
        if (unlockLevelNum < levelNum) {
            slideLockDialogIn();
        } else {
            if (loading) loading->setActive(true);
            startRoutine("wait", wait());
        }
    }
    // The arrows only change the number; setButtons() switches the objects.
    if (menus::hitIs(mhit, leftButton.get())) pageNo = 1;
    if (menus::hitIs(mhit, rightButton.get())) pageNo = 2;
    if (menus::hitIs(mhit, lockDialogOkButton.get())) slideLockDialogOut();
    if (menus::hitIs(mhit, backButton.get())) e.loadScene(game::scene::TruckSelection);
    if (menus::hitIs(mhit, nextButton.get())) {
        // The same limit as for the tiles, tested again because levelNum may point to a locked
        // tile tapped earlier.
        if (unlockLevelNum >= levelNum) {
            if (loading) loading->setActive(true);
            e.prefs().setInt(game::pref::Level, levelNum);
            e.loadScene(game::scene::levelSceneName(levelNum));
        } else {
            slideLockDialogIn();
        }
    }
}

void LevelSelection::slideLockDialogIn() {
    menus::tweenY(engine(), lockDialog.get(), kDialogShownY, eng::Ease::InBack);
}
void LevelSelection::slideLockDialogOut() {
    menus::tweenY(engine(), lockDialog.get(), kDialogHiddenY, eng::Ease::OutBack);
}

eng::Routine LevelSelection::wait() {
    co_await eng::WaitSeconds{kStartDelay};
    engine().loadScene(game::scene::levelSceneName(levelNum));
}

// The scene asked for did not load: the overlay goes so the buttons answer again.
void LevelSelection::onSceneLoadFailed(const std::string&) {
    if (loading) loading->setActive(false);
}
