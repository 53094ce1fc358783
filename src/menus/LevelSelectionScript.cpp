/*
 * Lets the player choose a level from a sideways strip of pictures and then start it with a
 * separate button. Tapping a numbered button or a picture only sets levelNum and the Level
 * preference; the drive button compares levelNum with unlockLevelNum and either loads the scene or
 * slides in the lock dialog. In each frame update() moves the strip by touch, handles a pointer
 * release and the back key, and last pulls the strip back if it has gone too far.
 */
#include "menus/LevelSelectionScript.h"

#include <algorithm>
#include <climits>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "menus/MenuTween.h"
#include "menus/PointerHit.h"

LevelSelectionScript::LevelSelectionScript() {
    // The level number is the index plus one: it must fit too.
    onMessageInt("levelSelect", INT_MIN, INT_MAX - 1, [this](int n) { levelSelect(n); });
}

void LevelSelectionScript::reflect(eng::Reflector& r) {
    r.field("pictureStep", pictureStep);
    r.field("imagesObj", imagesObj);
    r.field("levelBtnObj", levelBtnObj);
    r.field("LevelImages", LevelImages);
    r.field("Buttons", Buttons);
    r.field("leftBtn", leftBtn);
    r.field("rightBtn", rightBtn);
    r.field("backBtn", backBtn);
    r.field("driveBtn", driveBtn);
    r.field("lockDialog", lockDialog);
    r.field("lockDialogOkButton", lockDialogOkButton);
    r.field("loadingImage", loadingImage);
    r.field("touchRect", touchRect);
    r.field("levelNum", levelNum);
    r.field("unlockLevelNum", unlockLevelNum);
}

void LevelSelectionScript::start() {
    auto& prefs = engine().prefs();
    // A stored 0 becomes 1, so the first level is open even without any progress.
    if (prefs.getInt(game::pref::UnlockedLevel) == 0) prefs.setInt(game::pref::UnlockedLevel, 1);
    unlockLevelNum = prefs.getInt(game::pref::UnlockedLevel);
    float w = (float)engine().platform().screenWidth();
    float h = (float)engine().platform().screenHeight();
    // A band over the full width, measured from the top of the screen. With a height of 800 it
    // starts at 150 and is 400 high, so drags count from 150 to 550. It replaces whatever value
    // the field had before.
    touchRect = eng::Rect{0, 0.1875f * h, w, 0.5f * h};
    setLevelDefault();
    unlockLevels(unlockLevelNum);
}

// Clears the selection: Level goes back to 1, and every picture gets its normal size and
// unselected texture. levelNum is not touched, so code that selects a level must call this first
// and then set levelNum and Level.
void LevelSelectionScript::setLevelDefault() {
    auto& e = engine();
    e.prefs().setInt(game::pref::Level, 1);
    for (size_t i = 0; i < LevelImages.size(); ++i) {
        eng::GameObject* pic = LevelImages[i].get();
        if (!pic) continue;
        pic->transform()->setLocalScale({1, 1, 1});
        if (auto* sr = pic->getComponent<eng::SpriteRenderer>())
            sr->sprite = e.resources().texture(game::res::levelPictureUnselected((int)i + 1));
    }
}

void LevelSelectionScript::levelSelect(int level) {
    auto& e = engine();
    // Must come before the rest, or it would undo the picture and the Level value set below.
    setLevelDefault();
    levelNum = level + 1;
    e.log().info("Level Number " + std::to_string(levelNum) + " is Clicked ");
    // The index can come from a message as well as from a button, so it is checked before it is
    // used on the list.
    if (level >= 0 && level < (int)LevelImages.size()) {
        if (eng::GameObject* pic = LevelImages[level].get())
            if (auto* sr = pic->getComponent<eng::SpriteRenderer>())
                sr->sprite = e.resources().texture(game::res::levelPicture(levelNum));
    }
    e.prefs().setInt(game::pref::Level, levelNum);
}

void LevelSelectionScript::unlockLevels(int num) {
    // Limits the count to the pictures present, as the unlocked number may be larger; a negative
    // one opens nothing.
    int n = std::min<int>(num, (int)LevelImages.size());
    for (int i = 0; i < n; ++i) {
        eng::GameObject* pic = LevelImages[i].get();
        if (!pic) continue;
        // The lock is expected to be the first child of its picture, so reordering the children
        // would hide something else.
        if (eng::Transform* lock = pic->transform()->child(0)) lock->gameObject()->setActive(false);
    }
}

void LevelSelectionScript::update() {
    auto& e = engine();
    drag();
    if (menus::releasedOverCollider(e, e.mainCamera(), hit)) buttonFunctions(hit);
    if (e.input().getKey(eng::key::Escape)) e.loadScene(game::scene::TruckSelection);
    keepStripInBounds();
}

void LevelSelectionScript::drag() {
    auto& in = engine().input();
    if (in.touchCount() < 1 || !imagesObj) return;
    const eng::Touch* t = in.touch(0);
    // Only a moving finger shifts the strip; a touch that has just begun or rests does nothing.
    if (!t || t->phase != eng::TouchPhase::Moved) return;
    // Touch positions count up from the bottom, while touchRect counts down from the top. On a
    // screen 800 high, a touch at 600 becomes 200 and lies inside the band.
    float guiY = (float)engine().platform().screenHeight() - t->position.y;
    if (!touchRect.contains({t->position.x, guiY})) return;
    eng::Transform* tr = imagesObj->transform();
    eng::Vec3 p = tr->position();
    // Turns pixels into scene units: 15 pixels move the strip by 0.15.
    p.x += kDragFactor * t->deltaPosition.x;
    tr->setPosition(p);
    // A step of more than 20 pixels counts as a flick. At 25 the strip moves 0.25 at once and then
    // glides 10 units further the same way; at exactly 20 it is only dragged.
    if (t->deltaPosition.x > kFlickPixels) menus::tweenX(engine(), imagesObj.get(), p.x + kFlickStep, eng::Ease::OutBack);
    else if (t->deltaPosition.x < -kFlickPixels) menus::tweenX(engine(), imagesObj.get(), p.x - kFlickStep, eng::Ease::OutBack);
}

void LevelSelectionScript::keepStripInBounds() {
    if (!imagesObj) return;
    float x = imagesObj->transform()->position().x;
    // The limits lie outside the resting places, which leaves some slack at both ends: beyond 8
    // the strip returns to 0, below -63 it returns to -57, and anything between stays where it is.
    if (x > kStripMaxX) menus::tweenX(engine(), imagesObj.get(), kStripHomeX, eng::Ease::OutBack);
    else if (x < kStripMinX) menus::tweenX(engine(), imagesObj.get(), kStripEndX, eng::Ease::OutBack);
}

void LevelSelectionScript::buttonFunctions(const eng::RaycastHit& mhit) {
    auto& e = engine();
    for (size_t i = 0; i < Buttons.size(); ++i) {
        if (!menus::hitIs(mhit, Buttons[i].get())) continue;
        // The strip moves left by one step per index, so with a step of 4 the button at index 3
        // scrolls it to -12.
        menus::tweenX(e, imagesObj.get(), -pictureStep * (float)i, eng::Ease::OutBack);
        levelSelect((int)i);
        // Index 19 has its own target: the rule above gives -76 with a step of 4, while this asks
        // for -72.
        if (i == 19) menus::tweenX(e, imagesObj.get(), kLastPictureX, eng::Ease::OutBack);
    }
    for (size_t i = 0; i < LevelImages.size(); ++i) {
        if (!menus::hitIs(mhit, LevelImages[i].get())) continue;
        // Resets all sizes first, so only the picture enlarged below stands out.
        setLevelDefault();
        levelNum = (int)i + 1;
        e.log().info("Level Number " + std::to_string(levelNum) + " is Clicked ");
        LevelImages[i]->transform()->setLocalScale({1.2f, 1.2f, 1.0f});
        e.prefs().setInt(game::pref::Level, levelNum);
    }
    if (menus::hitIs(mhit, leftBtn.get())) {
        menus::tweenX(e, levelBtnObj.get(), 0.0f, eng::Ease::OutBack);
        // The two arrows take turns: the one just used disappears and the other offers the way
        // back.
        leftBtn->setActive(false);
        if (rightBtn) rightBtn->setActive(true);
    }
    if (menus::hitIs(mhit, rightBtn.get())) {
        menus::tweenX(e, levelBtnObj.get(), kButtonRowRightX, eng::Ease::OutBack);
        rightBtn->setActive(false);
        if (leftBtn) leftBtn->setActive(true);
    }
    if (menus::hitIs(mhit, backBtn.get())) e.loadScene(game::scene::TruckSelection);
    if (menus::hitIs(mhit, driveBtn.get())) {
        // The lock is checked only here, so a locked level can be selected and looked at but not
        // started. With 5 unlocked, 5 loads and 6 shows the dialog.
        if (unlockLevelNum < levelNum) {
            menus::tweenY(e, lockDialog.get(), 0.0f, eng::Ease::InBack);
        } else {
            if (loadingImage) loadingImage->setActive(true);
            e.loadScene(game::scene::levelSceneName(levelNum));
        }
    }
    if (menus::hitIs(mhit, lockDialogOkButton.get()))
        menus::tweenY(e, lockDialog.get(), kDialogHiddenY, eng::Ease::OutBack);
}

// The scene asked for did not load: the overlay goes so the buttons answer again.
void LevelSelectionScript::onSceneLoadFailed(const std::string&) {
    if (loadingImage) loadingImage->setActive(false);
}
