/*
 * Runs the truck garage, where the player browses List, buys locked trucks with stored cash and
 * picks one to drive. selectedBus counts from 0 while the ownership keys and the stored choice
 * count from 1, so index 2 is "Truck3". Each update recomputes the lock from preferences, and the
 * select button follows it: an unlocked truck is stored and level selection loads, while a locked
 * one raises the unlock or cash dialog. Free cash takes two steps: onFreeCashClick sets _isViewAd
 * and requests an ad, then the ViewAd notification reaches onViewAd, which pays only if that flag
 * is set.
 */
#include "garage/TruckSelectionScript.h"

#include "ads/NotificationCenter.h"
#include "ads/SDKVeltoCore.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "garage/ListHelpers.h"
#include "menus/BackKey.h"
#include "menus/MenuTween.h"
#include "menus/PointerHit.h"

namespace {
// "ViewAd" carries a bool; anything else counts as not watched.
bool notificationBool(const NotificationMessage& m) {
    // The pointer form of any_cast gives null on a type mismatch instead of throwing.
    if (const bool* b = std::any_cast<bool>(&m.objectInfo)) return *b;
    return false;
}
}  // namespace

TruckSelectionScript::TruckSelectionScript() {
    onMessage("backButtonClick", [this] { backButtonClick(); });
    onMessage("SelectButtonClick", [this] { SelectButtonClick(); });
    onMessage("leftButtonClick", [this] { leftButtonClick(); });
    onMessage("RightButton", [this] { RightButton(); });
    onMessage("UnlockButtonYes", [this] { UnlockButtonYes(); });
    onMessage("unLockedDialogNobutton", [this] { unLockedDialogNobutton(); });
    onMessage("OkAYBttonClick", [this] { OkAYBttonClick(); });
}

void TruckSelectionScript::reflect(eng::Reflector& r) {
    r.field("HudCamera", HudCamera);
    r.field("leftButton", leftButton);
    r.field("rightButton", rightButton);
    r.field("backButton", backButton);
    r.field("selectButton", selectButton);
    r.field("totalEarningTxt", totalEarningTxt);
    r.field("lockedImage", lockedImage);
    r.field("cashDialog", cashDialog);
    r.field("cashDialogButton", cashDialogButton);
    r.field("unlockDialog", unlockDialog);
    r.field("unlockDialogYesButton", unlockDialogYesButton);
    r.field("unlockDialogNoButton", unlockDialogNoButton);
    r.field("List", List);
    r.field("Truck2Price", Truck2Price);
    r.field("Truck3Price", Truck3Price);
    r.field("Truck4Price", Truck4Price);
    r.field("Truck5Price", Truck5Price);
    r.field("Truck6Price", Truck6Price);
    r.field("selectedBus", selectedBus);
    r.field("selectSound", selectSound);
    r.field("clickSound", clickSound);
    r.field("freeCashDialogYes", freeCashDialogYes);
    r.field("cross", cross);
    r.field("freeCashDialog", freeCashDialog);
    r.field("freeCashButton", freeCashButton);
    r.field("freeCashBtn", freeCashBtn);
    r.field("viewAdText", viewAdText);
    r.field("buySprite", buySprite);
    r.field("buyPressedSprite", buyPressedSprite);
    r.field("buyWidth", buyWidth);
    r.field("buyLabel", buyLabel);
}

// The 100 in this text is a literal, separate from kFreeCash, so the two have to be changed
// together.
std::string TruckSelectionScript::viewAdCountText(int count) {
    return "Free 100 Cash:" + std::to_string(count) + "/" + std::to_string(AdLimit);
}

void TruckSelectionScript::awake() {
    auto& e = engine();
    // The callbacks hold a reference they check on each call instead of a bare this, so one that
    // arrives after this object is gone does nothing.
    eng::Ref<TruckSelectionScript> self(this);
    NotificationCenter::Default().Register(NotificationKey::ViewAd, this,
                                           [self](const NotificationMessage& m) {
                                               if (auto* s = self.get()) s->onViewAd(notificationBool(m));
                                           });
    if (freeCashBtn) freeCashBtn->addListener([self] {
        if (auto* s = self.get()) s->onFreeCashClick();
    });
    // Only the day of the month is compared; a first run (0) always resets.
    auto& prefs = e.prefs();
    const int today = e.clock().dayOfMonth();
    if (prefs.getInt(game::pref::ResetViewAd) != today) {
        prefs.setInt(game::pref::ViewAd, 0);
        prefs.setInt(game::pref::ResetViewAd, today);
    }
    // Comes after the daily reset so that the label starts from the new count.
    if (viewAdText) viewAdText->text = viewAdCountText(prefs.getInt(game::pref::ViewAd));
}

void TruckSelectionScript::onDestroy() {
    // Pairs with Register in awake and needs the same key and the same observer.
    NotificationCenter::Default().RemoveRegister(NotificationKey::ViewAd, this);
}

void TruckSelectionScript::start() {
    isLocked_ = false;
    showCashText();
    // The first truck is owned from the outset, so setLocks finds index 0 unlocked.
    engine().prefs().setInt(game::pref::truckOwned(1), 1);
    // Saves the button's authored look before showSelectLook overwrites it; without these copies
    // the look could not be restored when the player moves from a locked truck to an owned one.
    if (selectButton) {
        if (auto* img = selectButton->getComponent<eng::UIImage>()) selectSprite_ = img->sprite;
        if (auto* b = selectButton->getComponent<eng::UIButton>()) selectPressedSprite_ = b->pressedSprite;
        if (auto* rect = selectButton->getComponent<eng::UIRect>()) selectWidth_ = rect->sizeDelta.x;
    }
    SDKVeltoCore::showInterstitialAD(SdkMonitorType::SelectPlayer);
}

void TruckSelectionScript::showSelectLook() {
    // A locked truck is identified by its index, so moving between two locked trucks still
    // refreshes the price. All owned trucks share -2, which is no list index, and the early return
    // below then skips repeated work.
    const int look = isLocked_ ? selectedBus : -2;
    if (look == lookShown_ || !selectButton || !buySprite) return;
    lookShown_ = look;
    if (auto* img = selectButton->getComponent<eng::UIImage>()) img->sprite = isLocked_ ? buySprite : selectSprite_;
    if (auto* b = selectButton->getComponent<eng::UIButton>())
        b->pressedSprite = isLocked_ ? buyPressedSprite : selectPressedSprite_;
    // A buyWidth of zero or less keeps the authored width even in the buy look.
    if (auto* rect = selectButton->getComponent<eng::UIRect>())
        rect->sizeDelta.x = isLocked_ && buyWidth > 0 ? buyWidth : selectWidth_;
    if (buyLabel) {
        buyLabel->gameObject()->setActive(isLocked_);
        if (isLocked_) buyLabel->text = "BUY  $ " + std::to_string(priceOf(selectedBus));
    }
}

void TruckSelectionScript::showCashText() {
    if (totalEarningTxt)
        totalEarningTxt->text = " $ " + std::to_string(engine().prefs().getInt(game::pref::TotalEarning));
}

// The order at the end matters: setLocks sets isLocked_, and showSelectLook reads it, so swapping
// them would show the previous truck's look for a frame after browsing.
void TruckSelectionScript::update() {
    showCashText();
    pointerTest();
    // Back closes the free-cash dialog, or else leaves for the main menu.
    if (back_.pressed(engine().input())) {
        if (freeCashDialog && freeCashDialog->activeSelf()) freeCashDialog->setActive(false);
        else backButtonClick();
    }
    setLeftRightButtons(selectedBus, 0, (int)List.size() - 1);
    setLocks();
    showSelectLook();
}

void TruckSelectionScript::pointerTest() {
    auto& e = engine();
    // Runs at most once per frame. onFreeCashClick may already have called this in the same frame,
    // and the same release would otherwise be handled twice.
    if (pointerFrame_ == e.frameCount()) return;
    pointerFrame_ = e.frameCount();
    if (menus::releasedOverCollider(e, e.mainCamera(), hit2)) hit2Functions(hit2);
}

// Only moves or toggles dialogs. A hit on the unlock dialog's yes button slides the dialog away
// here, while the purchase itself happens in UnlockButtonYes.
void TruckSelectionScript::hit2Functions(const eng::RaycastHit& mhit) {
    auto& e = engine();
    if (menus::hitIs(mhit, freeCashButton.get()) && freeCashDialog) freeCashDialog->setActive(true);
    if (menus::hitIs(mhit, freeCashDialogYes.get()) && freeCashDialog) freeCashDialog->setActive(false);
    if (menus::hitIs(mhit, cross.get()) && freeCashDialog) freeCashDialog->setActive(false);
    if (menus::hitIs(mhit, cashDialogButton.get())) menus::tweenY(e, cashDialog.get(), kDialogAwayY, eng::Ease::InBack);
    if (menus::hitIs(mhit, unlockDialogYesButton.get()))
        menus::tweenY(e, unlockDialog.get(), kDialogAwayY, eng::Ease::InBack);
    if (menus::hitIs(mhit, unlockDialogNoButton.get()))
        menus::tweenY(e, unlockDialog.get(), kDialogAwayY, eng::Ease::InBack);
}

void TruckSelectionScript::setLeftRightButtons(int number, int min, int max) {
    garage::setLeftRightButtons(leftButton.get(), rightButton.get(), number, min, max);
}

// Starts from unlocked and locks only an index from 0 to 5 whose ownership key reads 0. Reading
// the preference each time means a purchase shows at the next update without further signalling.
void TruckSelectionScript::setLocks() {
    if (lockedImage) lockedImage->setActive(false);
    isLocked_ = false;
    const int k = selectedBus;
    if (k >= 0 && k <= 5 && engine().prefs().getInt(game::pref::truckOwned(k + 1)) == 0) {
        if (lockedImage) lockedImage->setActive(true);
        isLocked_ = true;
    }
}

// Index 0 and indexes past 5 have no price field and give 0, so code that spends cash has to check
// the range first, as unlockFunction does.
int TruckSelectionScript::priceOf(int k) const {
    switch (k) {
        case 1: return Truck2Price;
        case 2: return Truck3Price;
        case 3: return Truck4Price;
        case 4: return Truck5Price;
        case 5: return Truck6Price;
        default: return 0;
    }
}

void TruckSelectionScript::playClip(const eng::Ref<eng::GameObject>& obj, const char* clip) {
    if (!obj) return;
    if (auto* a = obj->getComponent<eng::Animation>()) a->play(clip);
}

void TruckSelectionScript::showDialogs() {
    auto& e = engine();
    auto& log = e.log();
    const int cash = e.prefs().getInt(game::pref::TotalEarning);
    log.info("showDialogs");
    log.info("showDialogs selectedBus:" + std::to_string(selectedBus));
    log.info("showDialogs TotalEarning:" + std::to_string(cash));
    const int k = selectedBus;
    if (k == 1) {
        log.info("showDialogs Truck2Price:" + std::to_string(Truck2Price));
        log.info("showDialogs Truck2:" + std::to_string(e.prefs().getInt(game::pref::truckOwned(2))));
    }
    // Having exactly the price is enough: 3000 cash against a price of 3000 raises the unlock
    // dialog, while 2999 raises the cash dialog. Index 0 and trucks already owned also lead to the
    // cash dialog.
    const bool offered = k >= 1 && k <= 5 && cash >= priceOf(k) &&
                         e.prefs().getInt(game::pref::truckOwned(k + 1)) == 0;
    playClip(offered ? unlockDialog : cashDialog, game::anim::DialogUp);
}

// Checks range and cash again instead of relying on showDialogs, because it runs later from a
// separate message. With 5000 cash and a price of 3000 it leaves 2000 and marks the truck owned; a
// refusal changes nothing.
void TruckSelectionScript::unlockFunction() {
    auto& prefs = engine().prefs();
    const int k = selectedBus;
    if (k < 1 || k > 5) return;
    const int cash = prefs.getInt(game::pref::TotalEarning);
    if (cash < priceOf(k)) return;
    prefs.setInt(game::pref::TotalEarning, cash - priceOf(k));
    prefs.setInt(game::pref::truckOwned(k + 1), 1);
}

void TruckSelectionScript::backButtonClick() { engine().loadScene(game::scene::MainMenu); }

void TruckSelectionScript::SelectButtonClick() {
    // isLocked_ holds the result of the latest setLocks call, so a click acts on the state last
    // shown.
    if (isLocked_) {
        showDialogs();
        return;
    }
    // Stored counting from 1: index 2 is saved as 3, which Rotation::start turns into Truck3.
    engine().prefs().setInt(game::pref::Truck, selectedBus + 1);
    engine().loadScene(game::scene::LevelSelection);
}

void TruckSelectionScript::showOnly(int index) { garage::showOnly(List, index); }

// Does not check the range itself. It relies on setLeftRightButtons hiding the left arrow at index
// 0; at -1 showOnly would leave no truck visible. RightButton depends on the right arrow in the
// same way at the end of List.
void TruckSelectionScript::leftButtonClick() {
    selectedBus -= 1;
    showOnly(selectedBus);
}

void TruckSelectionScript::RightButton() {
    selectedBus += 1;
    showOnly(selectedBus);
}

// Pays before writing the label so that the label shows the reduced total; the next update
// rewrites it in the usual format. The dialog goes down whether or not the purchase went through.
void TruckSelectionScript::UnlockButtonYes() {
    unlockFunction();
    if (totalEarningTxt)
        totalEarningTxt->text = " " + std::to_string(engine().prefs().getInt(game::pref::TotalEarning)) + " $";
    playClip(unlockDialog, game::anim::DialogDown);
}

void TruckSelectionScript::unLockedDialogNobutton() { playClip(unlockDialog, game::anim::DialogDown); }

void TruckSelectionScript::OkAYBttonClick() { playClip(cashDialog, game::anim::DialogDown); }

void TruckSelectionScript::onFreeCashClick() {
    if (engine().prefs().getInt(game::pref::ViewAd) >= AdLimit) return;
    // Set before the ad is requested, since onViewAd pays nothing for a notification that finds it
    // false.
    _isViewAd = true;
    // The ad takes the input the moment it shows: the release that pressed
    // WATCH must reach this frame's pointer test first, or the dialog stays.
    pointerTest();
    SDKVeltoCore::showInterstitialAD(SdkMonitorType::FreeCash);
}

void TruckSelectionScript::onViewAd(bool watched) {
    auto& prefs = engine().prefs();
    // A notification that reports the ad as not watched adds neither cash nor count, so it does
    // not use up one of the day's views.
    if (watched && _isViewAd) {
        const int count = prefs.getInt(game::pref::ViewAd) + 1;
        prefs.setInt(game::pref::ViewAd, count);
        if (viewAdText) viewAdText->text = viewAdCountText(count);
        prefs.setInt(game::pref::TotalEarning, prefs.getInt(game::pref::TotalEarning) + kFreeCash);
    }
    // Cleared on every notification, so a second one for the same request pays nothing.
    _isViewAd = false;
}
