/*
 * Declares a garage whose public fields are filled through reflect and whose handlers are reached
 * by message name. Handlers change selectedVehicle or prefs, and update derives the arrows, lock
 * image and cash text from them.
 */
#pragma once
// A four-vehicle garage with prices and locks; its dialogs move by the
// animator parameter "IsDialogDown" and its buttons call the operations below.
#include <vector>

#include "engine/core/Behaviour.h"
#include "menus/BackKey.h"
#include "engine/core/Components.h"

class VehicleSelectionController : public eng::Behaviour {
    HAULER_COMPONENT(VehicleSelectionController)
public:
    VehicleSelectionController();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onSceneLoadFailed(const std::string& scene) override;

    void LeftButton();
    void RightButton();
    void SelectBUtton();
    void UnLockedDialogYesButton();
    void UnLockedDialogNoButton();
    void InSufcientCashDialogOkButton();
    void LoadLevel(const std::string& LevelName);

    void showDialogs();
    void unlockFunction();
    void setLocks();
    void setLeftRightButtons(int number, int min, int max);
    int priceOf(int k) const;  // list index 1..3; 0 otherwise
    bool isLocked() const { return isLocked_; }

    eng::Ref<eng::GameObject> leftButton, rightButton;
    eng::Ref<eng::UIText> totalEarningText;
    eng::Ref<eng::GameObject> lockedImage;
    eng::Ref<eng::GameObject> loading;
    // Indexed by selectedVehicle; the size sets the arrow range, while locks and prices cover only
    // indexes 0 to 3.
    std::vector<eng::Ref<eng::GameObject>> List;
    int Vehicle2Price = 0, Vehicle3Price = 0, Vehicle4Price = 0;
    // Zero-based here, but saved to prefs as index plus one.
    int selectedVehicle = 0;
    eng::Ref<eng::Animator> unlockDialogAnimator, insufficientCashDialogAnimator;

private:
    menus::BackKey back_;
    void showCashText();
    static void raise(const eng::Ref<eng::Animator>& a);
    static void lower(const eng::Ref<eng::Animator>& a);
    // Renewed by setLocks every update; SelectBUtton reads it to choose between dialog and scene
    // load.
    bool isLocked_ = false;
};
