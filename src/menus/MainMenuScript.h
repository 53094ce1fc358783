#pragma once
// The main menu: play, sound on/off, rate, and the exit dialog on the back key.
#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"

class MainMenuScript : public eng::Behaviour {
    HAULER_COMPONENT(MainMenuScript)
public:
    MainMenuScript();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;

    // Requests an interstitial and slides the exit dialog in.
    void QuitBtnEvent();
    void SendFeedbackMail() {}
    void buttonFunctions(const eng::RaycastHit& mhit);

    eng::Ref<eng::Camera> HudCamera;
    eng::Ref<eng::GameObject> playButton;
    eng::Ref<eng::GameObject> moreappsButton, feedbackButton;
    eng::Ref<eng::GameObject> RateUs;
    eng::Ref<eng::GameObject> soundOn, soundOff;
    eng::Ref<eng::GameObject> exitDialog, exitDialogYesButton, exitDialogNoButton;
    eng::RaycastHit hit;

    static constexpr float kDialogShownY = 0.0f;
    static constexpr float kDialogHiddenY = -6.0f;
};
