#pragma once
// The results screen of sprites and text meshes: outcome panel, texts, cash,
// unlocking, up to three stars one after another and the rate-us dialog.
#include <memory>

#include "engine/core/Behaviour.h"
#include "menus/BackKey.h"
#include "engine/core/Components.h"

class GameOverScript : public eng::Behaviour {
    HAULER_COMPONENT(GameOverScript)
public:
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onSceneLoadFailed(const std::string& scene) override;
    void buttonFunctions(const eng::RaycastHit& mhit);

    eng::Ref<eng::GameObject> crash, timeUp, levelComplete;
    eng::Ref<eng::GameObject> restartButton, mainMenuButton, nextButton;
    eng::Ref<eng::GameObject> loading;
    eng::Ref<eng::GameObject> levelTxt, timeTxt, earningTxt, totalEarningTxt;
    eng::Ref<eng::GameObject> dialog, dialogYesButton, dialogNoButton, close;
    eng::Ref<eng::GameObject> star1, star2, star3;
    std::shared_ptr<eng::AudioClip> levelCompleteClip, gameOverClip;
    eng::RaycastHit hit;

    // "star" once the animation has started, so it starts only once.
    static constexpr int kStarsStarted = 122;
    static constexpr float kDialogShownY = 0.0f;
    static constexpr float kDialogHiddenY = -5.0f;

private:
    menus::BackKey back_;
    eng::Routine pause_star();
    eng::Routine pause_star1();
    eng::Routine pause_star2();
    void playOnce(const std::shared_ptr<eng::AudioClip>& clip);
    void slideDialogOut();
    eng::AudioSource* source_ = nullptr;
};

// Shared by both results layouts: the text forms of the figures.
namespace results {
std::string timeText(int seconds);      // " 42 s"
std::string cashText(int cash);         // " $ 150"
}  // namespace results
