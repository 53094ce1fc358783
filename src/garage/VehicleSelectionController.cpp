/*
 * Lets the player browse vehicles, buy locked ones with saved cash and carry the chosen one to
 * level selection. Buttons arrive as named messages, while update refreshes the arrows, lock state
 * and cash text every frame from selectedVehicle and the prefs store, so handlers only change that
 * state. Select on a locked vehicle raises one of two dialogs, and the purchase itself waits for
 * the Yes button. Ownership and cash live only in prefs; isLocked_ is a copy that setLocks renews.
 */
#include "garage/VehicleSelectionController.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "garage/ListHelpers.h"

// The message names are matched as text, so their odd spelling and capitals have to stay equal to
// what the sender uses.
VehicleSelectionController::VehicleSelectionController() {
    onMessage("LeftButton", [this] { LeftButton(); });
    onMessage("RightButton", [this] { RightButton(); });
    onMessage("SelectBUtton", [this] { SelectBUtton(); });
    onMessage("UnLockedDialogYesButton", [this] { UnLockedDialogYesButton(); });
    onMessage("UnLockedDialogNoButton", [this] { UnLockedDialogNoButton(); });
    onMessage("InSufcientCashDialogOkButton", [this] { InSufcientCashDialogOkButton(); });
    onMessageArg("LoadLevel", [this](const eng::MsgArg& a) { LoadLevel(eng::msgArgText(a)); });
}

void VehicleSelectionController::reflect(eng::Reflector& r) {
    r.field("leftButton", leftButton);
    r.field("rightButton", rightButton);
    r.field("totalEarningText", totalEarningText);
    r.field("lockedImage", lockedImage);
    r.field("loading", loading);
    r.field("List", List);
    r.field("Vehicle2Price", Vehicle2Price);
    r.field("Vehicle3Price", Vehicle3Price);
    r.field("Vehicle4Price", Vehicle4Price);
    r.field("selectedVehicle", selectedVehicle);
    r.field("unlockDialogAnimator", unlockDialogAnimator);
    r.field("insufficientCashDialogAnimator", insufficientCashDialogAnimator);
}

void VehicleSelectionController::showCashText() {
    if (totalEarningText)
        totalEarningText->text = " $ " + std::to_string(engine().prefs().getInt(game::pref::TotalEarning));
}

void VehicleSelectionController::start() {
    isLocked_ = false;
    showCashText();
    // The first vehicle is given to the player here, before the first setLocks, which would
    // otherwise show it as locked on an empty store.
    engine().prefs().setInt(game::pref::vehicleOwned(1), 1);
}

void VehicleSelectionController::update() {
    if (back_.pressed(engine().input())) engine().loadScene(game::scene::MainMenu);
    setLeftRightButtons(selectedVehicle, 0, (int)List.size() - 1);
    setLocks();
    showCashText();
}

void VehicleSelectionController::setLeftRightButtons(int number, int min, int max) {
    garage::setLeftRightButtons(leftButton.get(), rightButton.get(), number, min, max);
}

// Starts from unlocked and locks only when the index is 0 to 3 and its ownership entry is 0.
// Ownership keys are one-based, so index 2 reads vehicleOwned(3). Running every frame, it also
// clears the lock after a purchase.
void VehicleSelectionController::setLocks() {
    if (lockedImage) lockedImage->setActive(false);
    isLocked_ = false;
    const int k = selectedVehicle;
    if (k >= 0 && k <= 3 && engine().prefs().getInt(game::pref::vehicleOwned(k + 1)) == 0) {
        if (lockedImage) lockedImage->setActive(true);
        isLocked_ = true;
    }
}

// The index is one behind the vehicle number: index 1 is vehicle 2. Index 0 has no price because
// start gives that vehicle away.
int VehicleSelectionController::priceOf(int k) const {
    switch (k) {
        case 1: return Vehicle2Price;
        case 2: return Vehicle3Price;
        case 3: return Vehicle4Price;
        default: return 0;
    }
}

void VehicleSelectionController::raise(const eng::Ref<eng::Animator>& a) {
    if (!a) return;
    a->gameObject()->setActive(true);
    a->setBool(game::anim::IsDialogDown, false);
}

// Only flips the parameter; the dialog object stays active, and raise flips it back.
void VehicleSelectionController::lower(const eng::Ref<eng::Animator>& a) {
    if (a) a->setBool(game::anim::IsDialogDown, true);
}

void VehicleSelectionController::showDialogs() {
    auto& e = engine();
    const int cash = e.prefs().getInt(game::pref::TotalEarning);
    const int k = selectedVehicle;
    // Cash equal to the price is enough: at a price of 500, 500 raises the unlock dialog and 499
    // the insufficient cash one.
    if (k >= 1 && k <= 3 && cash >= priceOf(k) && e.prefs().getInt(game::pref::vehicleOwned(k + 1)) == 0) {
        e.log().info("Condition " + std::to_string(k));
        raise(unlockDialogAnimator);
    } else {
        e.log().info("else");
        raise(insufficientCashDialogAnimator);
    }
}

// Checks index and cash again instead of relying on the dialog having been raised. With 1200 cash
// and a price of 500 at index 1, it leaves 700 and sets vehicleOwned(2).
void VehicleSelectionController::unlockFunction() {
    auto& prefs = engine().prefs();
    const int k = selectedVehicle;
    if (k < 1 || k > 3) return;
    const int cash = prefs.getInt(game::pref::TotalEarning);
    if (cash < priceOf(k)) return;
    prefs.setInt(game::pref::TotalEarning, cash - priceOf(k));
    prefs.setInt(game::pref::vehicleOwned(k + 1), 1);
}

void VehicleSelectionController::LeftButton() {
    selectedVehicle -= 1;
    garage::showOnly(List, selectedVehicle);
}

void VehicleSelectionController::RightButton() {
    selectedVehicle += 1;
    garage::showOnly(List, selectedVehicle);
}

void VehicleSelectionController::SelectBUtton() {
    if (isLocked_) {
        showDialogs();
        return;
    }
    auto& e = engine();
    const int chosen = selectedVehicle + 1;
    e.prefs().setInt(game::pref::Vehicle, chosen);
    e.log().info("Vehicle = " + std::to_string(chosen));
    // The overlay goes up before the load is asked for; onSceneLoadFailed takes it down again if
    // the load fails.
    if (loading) loading->setActive(true);
    e.loadScene(game::scene::LevelSelection);
}

// The dialog goes down whether or not unlockFunction bought anything.
void VehicleSelectionController::UnLockedDialogYesButton() {
    unlockFunction();
    lower(unlockDialogAnimator);
}

void VehicleSelectionController::UnLockedDialogNoButton() { lower(unlockDialogAnimator); }

void VehicleSelectionController::InSufcientCashDialogOkButton() { lower(insufficientCashDialogAnimator); }

void VehicleSelectionController::LoadLevel(const std::string& LevelName) { engine().loadScene(LevelName); }

// The scene asked for did not load: the overlay goes so the buttons answer again.
void VehicleSelectionController::onSceneLoadFailed(const std::string&) {
    if (loading) loading->setActive(false);
}
