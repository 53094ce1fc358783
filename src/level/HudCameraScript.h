#pragma once
// The referee of one level run, on the HUD camera's object "Hud Camera":
// gives the run its time and lives, activates the chosen truck, runs the
// clock and the time bar, takes lives, decides how the run ends and hands
// the result to the results screen through the preference store.
#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Input.h"
#include "engine/core/Physics.h"

namespace eng {
class AudioSource;
class Camera;
}  // namespace eng
class DriveScript;
class SmoothFollowCSharp;

class HudCameraScript : public eng::Behaviour {
    HAULER_COMPONENT(HudCameraScript)
public:
    // ---- the run ----
    float mytime = 0;
    float totalTime = 0;
    float timeBarValue = 1;
    int lifes = 0;
    int earning = 0;
    bool gameOver = false;
    bool statposition = false;
    bool endPosition = false;
    bool isPause = false;
    bool consumeLifeFlag = true;

    eng::Ref<eng::GameObject> Truck1, Truck2, Truck3, Truck4, Truck5, Truck6;
    eng::Ref<eng::GameObject> Truck;
    eng::Ref<DriveScript> driveScript;
    eng::Ref<SmoothFollowCSharp> smoothFollowScript;
    eng::Ref<eng::GameObject> OutSideCamera;
    eng::Ref<eng::GameObject> timeBar;
    eng::Ref<eng::GameObject> timeText, lifesNumber, objectiveText;
    eng::Ref<eng::GameObject> levelStrip;
    eng::Ref<eng::GameObject> startButton, startButtonHelp;
    std::shared_ptr<eng::AudioClip> busStartClip, crashSoundClip;
    eng::Ref<eng::GameObject> skiplevel;
    eng::Ref<eng::GameObject> Mirror;

    // ---- HUD buttons, cameras and dialogs ----
    eng::Ref<eng::Camera> HudCamera;
    eng::Ref<eng::GameObject> raceButton, breakButton, gearButton;
    eng::Ref<eng::GameObject> pauseButton, cameraButton, lightButton, hornButton;
    eng::Ref<eng::GameObject> helpView, controls, hudControls, hudObj, pauseMenu, skipBtn;
    eng::Ref<eng::GameObject> panel, objectiveDialog, progressBar;
    eng::Ref<eng::GameObject> OutSideCamera1;
    // The two wordings of the help view: keys on the desktop, wheel and pedals on a phone.
    eng::Ref<eng::GameObject> desktopHelp, phoneHelp;
    int outsideCameraNo = 0;
    bool insideCamera = true;
    float direction = 0;
    bool isGo = false;
    std::shared_ptr<eng::AudioClip> hornClip, lightSoundClip;
    eng::RaycastHit hit;
    eng::Touch touch;
    eng::Ray ray;

    HudCameraScript();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;

    // ---- operations ----
    void consumeLife();
    void setConsumeLifeFlag() { consumeLifeFlag = true; }
    void gameOverFunction();
    void setLevelValues();
    void startFunction();
    void playCrashSound();
    void playBusStart();
    void playBusSound();
    void stopBusSound();
    // The run rules of one frame: clock, the three ends, rewards, engine pitch.
    void gameCalculation();

    // ---- HUD operations ----
    void touchBegainFunctions(const eng::RaycastHit& h);
    void touchEndFunctions(const eng::RaycastHit& h);
    void BtnFunctions(const eng::RaycastHit& h);
    void pauseFunction();
    void resumeFunction();
    void switchCameraFunction();
    void playHorn();
    void stopHorn();
    void playLightSound();
    void lightFunction() { playLightSound(); }
    void playBreakSound() {}
    void SkipBtn();
    void YesButton();
    void NoButton();
    void switchOutsideCameraFunction();
    void showObjectiveBar();
    void hideObjectiveBar();
    void showProgressBar();
    // The pause menu is up (Escape there resumes).
    bool pausedByMenu() const;

    // Earning and stars for a time-bar fraction.
    struct Reward {
        int earning;
        int stars;      // -1: no star is written for this fraction
        bool needsLife; // the star is written only while a life is left
    };
    static Reward rewardFor(float bar, int currentEarning);

    static constexpr float kPitchStep = 0.01f;
    // Distance of the HUD plane in front of the HUD camera.
    static constexpr float kHudDepth = 4.5f;

private:
    eng::Routine yesbutton();
    // The input steps of a frame (P key, touch loop, help view, mouse buttons, back key).
    void keyStep();
    void touchLoop();
    void helpStep();
    void mouseStep();
    void backKeyStep();
    void desktopGearBadge();
    void releasePedals();
    void setSprite(const eng::Ref<eng::GameObject>& obj, const char* path);
    bool desktop() const;
    eng::Ref<eng::AudioSource> lightSource_;
    // A pedal is held by a finger's press (not by the P key): when every
    // finger has left the screen it lets go, so no lifted finger keeps it down.
    bool pedalHeldByTouch_ = false;
    int shownGear_ = 99;
    bool helpShown_ = false;
    void pointAtHudCamera(eng::GameObject* root);
    eng::AudioSource* engineSource() const;
    void setText(const eng::Ref<eng::GameObject>& obj, const std::string& text);
    eng::Ref<eng::AudioSource> hornSource_;
    eng::Ref<eng::AudioSource> lifeLostSource_;
};
