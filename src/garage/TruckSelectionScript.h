#pragma once
// The truck garage: browse six trucks, buy locked ones with earned cash,
// pick an owned one for the next level, and the daily free-cash offer.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "menus/BackKey.h"
#include "engine/core/Components.h"

class TruckSelectionScript : public eng::Behaviour {
    HAULER_COMPONENT(TruckSelectionScript)
public:
    TruckSelectionScript();
    void reflect(eng::Reflector& r) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Click handlers bound in the scene.
    void backButtonClick();
    void SelectButtonClick();
    void leftButtonClick();
    void RightButton();
    void UnlockButtonYes();
    void unLockedDialogNobutton();
    void OkAYBttonClick();

    void showDialogs();
    void unlockFunction();
    void setLocks();
    void setLeftRightButtons(int number, int min, int max);
    void hit2Functions(const eng::RaycastHit& mhit);
    // Price of the truck at list index k (1..5 for trucks 2..6); 0 otherwise.
    int priceOf(int k) const;

    eng::Ref<eng::Camera> HudCamera;
    eng::Ref<eng::GameObject> leftButton, rightButton;
    eng::Ref<eng::GameObject> backButton, selectButton;
    eng::Ref<eng::UIText> totalEarningTxt;
    eng::Ref<eng::GameObject> lockedImage;
    eng::Ref<eng::GameObject> cashDialog, cashDialogButton;
    eng::Ref<eng::GameObject> unlockDialog, unlockDialogYesButton, unlockDialogNoButton;
    std::vector<eng::Ref<eng::GameObject>> List;
    int Truck2Price = 0, Truck3Price = 0, Truck4Price = 0, Truck5Price = 0, Truck6Price = 0;
    int selectedBus = 0;
    std::shared_ptr<eng::AudioClip> selectSound, clickSound;
    eng::Ref<eng::GameObject> freeCashDialogYes, cross, freeCashDialog, freeCashButton;
    eng::Ref<eng::UIButton> freeCashBtn;
    eng::Ref<eng::UIText> viewAdText;
    // The select button of a locked truck reads BUY with its price: its
    // sprites, its width in reference pixels and the label that shows the price.
    std::shared_ptr<eng::Texture> buySprite, buyPressedSprite;
    float buyWidth = 0;
    eng::Ref<eng::UIText> buyLabel;

    static constexpr int AdLimit = 3;
    static constexpr int kFreeCash = 100;
    static constexpr float kDialogAwayY = -8.0f;

    bool isLocked() const { return isLocked_; }
    bool isViewAd() const { return _isViewAd; }
    // The "ViewAd" notification: true when the advertisement was watched.
    void onViewAd(bool watched);
    // "Free 100 Cash:{0}/{1}"
    static std::string viewAdCountText(int count);

private:
    void onFreeCashClick();
    // The per-frame pointer test, run at most once a frame.
    void pointerTest();
    void showCashText();
    void showOnly(int index);
    void showSelectLook();
    static void playClip(const eng::Ref<eng::GameObject>& obj, const char* clip);
    bool isLocked_ = false;
    bool _isViewAd = false;
    unsigned long long pointerFrame_ = ~0ull;
    menus::BackKey back_;
    // The select button as the scene made it, and the look last shown.
    std::shared_ptr<eng::Texture> selectSprite_, selectPressedSprite_;
    float selectWidth_ = 0;
    int lookShown_ = -1;
    eng::RaycastHit hit2;
    eng::Ray myRay2;
};
