/*
 * Drives the main menu from pointer releases seen through HudCamera and from the back key. start()
 * makes the sound icons agree with the current volume, and buttonFunctions() then changes volume
 * and icons together. QuitBtnEvent() brings in the exit dialog, whether reached by key or by
 * message, and the application quits only from the dialog's yes button.
 */
#include "menus/MainMenuScript.h"

#include "ads/SDKVeltoCore.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "menus/MenuTween.h"
#include "menus/PointerHit.h"
#include "menus/StoreLink.h"

MainMenuScript::MainMenuScript() {
    onMessage("QuitBtnEvent", [this] { QuitBtnEvent(); });
    onMessage("SendFeedbackMail", [this] { SendFeedbackMail(); });
}

void MainMenuScript::reflect(eng::Reflector& r) {
    r.field("HudCamera", HudCamera);
    r.field("playButton", playButton);
    r.field("moreappsButton", moreappsButton);
    r.field("feedbackButton", feedbackButton);
    r.field("RateUs", RateUs);
    r.field("soundOn", soundOn);
    r.field("soundOff", soundOff);
    r.field("exitDialog", exitDialog);
    r.field("exitDialogYesButton", exitDialogYesButton);
    r.field("exitDialogNoButton", exitDialogNoButton);
}

void MainMenuScript::start() {
    engine().platform().setSleepTimeout(-1);
    float v = engine().platform().listenerVolume();
    // Comparing floats exactly works here because the sound buttons set just 0 and 1. Any volume
    // in between leaves both icons as the scene has them.
    if (v == 1.0f) {
        if (soundOn) soundOn->setActive(true);
        if (soundOff) soundOff->setActive(false);
    } else if (v == 0.0f) {
        if (soundOff) soundOff->setActive(true);
        if (soundOn) soundOn->setActive(false);
    }
}

void MainMenuScript::update() {
    // The pointer is tested through HudCamera and not the main camera, so the buttons must be
    // visible to that one.
    if (menus::releasedOverCollider(engine(), HudCamera.get(), hit)) buttonFunctions(hit);
    // Held, not pressed: every frame of the hold asks again.
    if (engine().input().getKey(eng::key::Escape)) QuitBtnEvent();
}

void MainMenuScript::QuitBtnEvent() {
    SDKVeltoCore::showInterstitialAD(SdkMonitorType::Level);
    menus::tweenY(engine(), exitDialog.get(), kDialogShownY, eng::Ease::OutBack);
}

void MainMenuScript::buttonFunctions(const eng::RaycastHit& mhit) {
    auto& e = engine();
    if (menus::hitIs(mhit, playButton.get())) e.loadScene(game::scene::TruckSelection);
    // More games and feedback lead nowhere.
    if (menus::hitIs(mhit, soundOn.get())) {
        // The icon shows the present state, so tapping the "on" icon mutes. The volume and both
        // icons change together, which keeps one icon visible for the next tap.
        e.platform().setListenerVolume(0);
        if (soundOn) soundOn->setActive(false);
        if (soundOff) soundOff->setActive(true);
    } else if (menus::hitIs(mhit, soundOff.get())) {
        e.platform().setListenerVolume(1);
        if (soundOn) soundOn->setActive(true);
        if (soundOff) soundOff->setActive(false);
    }
    if (menus::hitIs(mhit, RateUs.get())) menus::openStorePage(e);
    if (menus::hitIs(mhit, exitDialogYesButton.get())) e.platform().quit();
    // No only moves the dialog down to -6; it stays active and can slide in again.
    if (menus::hitIs(mhit, exitDialogNoButton.get()))
        menus::tweenY(e, exitDialog.get(), kDialogHiddenY, eng::Ease::InBack);
}
