#pragma once
// The results screen of canvas widgets: its buttons call the operations
// below; it asks for an interstitial on arrival and drives no stars.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"
#include "menus/BackKey.h"

class GameOverController : public eng::Behaviour {
    HAULER_COMPONENT(GameOverController)
public:
    GameOverController();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onSceneLoadFailed(const std::string& scene) override;

    void Restart();
    void MainMenu();
    void NextButton();
    void FacebookButton();
    void RatusButtonClick();
    void NoButton() {}

    eng::Ref<eng::GameObject> crash, timeUp, levelComplete, nextButton, loading;
    eng::Ref<eng::UIText> earningTxt, timeTxt;
    std::shared_ptr<eng::AudioClip> levelCompleteClip, gameOverClip;

    static constexpr double kLoadDelay = 2.0;

private:
    eng::Routine wait();
    void playOnce(const std::shared_ptr<eng::AudioClip>& clip);
    eng::AudioSource* source_ = nullptr;
    menus::BackKey back_;
};
