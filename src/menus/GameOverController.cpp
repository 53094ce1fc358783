/*
 * Shows the result of a finished level on arrival, then answers messages from the canvas buttons.
 * start() reads the outcome string from the preferences, plays a clip, turns on the matching
 * panel, unlocks the next level after a completed one and adds the earnings to the total.
 * Restart() and NextButton() hand over to the level scene through the Level preference: the first
 * leaves it alone, the second raises it, and wait() reads it back after the delay to pick the
 * scene.
 */
#include "menus/GameOverController.h"

#include "ads/SDKVeltoCore.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "menus/GameOverScript.h"

namespace {
void setActive(const eng::Ref<eng::GameObject>& obj, bool on) {
    if (obj) obj->setActive(on);
}
}  // namespace

GameOverController::GameOverController() {
    // Handlers are found by these strings, so each must match the message its widget sends.
    onMessage("Restart", [this] { Restart(); });
    onMessage("MainMenu", [this] { MainMenu(); });
    onMessage("NextButton", [this] { NextButton(); });
    onMessage("FacebookButton", [this] { FacebookButton(); });
    onMessage("RatusButtonClick", [this] { RatusButtonClick(); });
    onMessage("NoButton", [this] { NoButton(); });
}

void GameOverController::reflect(eng::Reflector& r) {
    r.field("crash", crash);
    r.field("timeUp", timeUp);
    r.field("levelComplete", levelComplete);
    r.field("nextButton", nextButton);
    r.field("loading", loading);
    r.field("earningTxt", earningTxt);
    r.field("timeTxt", timeTxt);
    r.field("levelCompleteClip", levelCompleteClip);
    r.field("gameOverClip", gameOverClip);
}

void GameOverController::playOnce(const std::shared_ptr<eng::AudioClip>& clip) {
    source_ = gameObject()->addComponent<eng::AudioSource>();
    // Both flags are set before play(), so the clip sounds once and does not repeat.
    source_->playOnAwake = false;
    source_->loop = false;
    source_->clip = clip;
    source_->play();
}

void GameOverController::start() {
    using namespace game;
    auto& prefs = engine().prefs();
    const std::string outcome = prefs.getString(pref::GameOver);
    if (outcome == outcome::TimeUp) {
        playOnce(gameOverClip);
        setActive(timeUp, true);
        SDKVeltoCore::showInterstitialAD(SdkMonitorType::Lose);
    }
    if (outcome == outcome::Crash) {
        playOnce(gameOverClip);
        setActive(crash, true);
        SDKVeltoCore::showInterstitialAD(SdkMonitorType::Lose);
    }
    if (outcome == outcome::LevelComplete) {
        const int level = prefs.getInt(pref::Level);
        // Only finishing the newest open level moves the limit: completing 5 with 5 unlocked
        // stores 6, while replaying 3 leaves 5.
        if (prefs.getInt(pref::UnlockedLevel) == level) prefs.setInt(pref::UnlockedLevel, level + 1);
        playOnce(levelCompleteClip);
        if (level < scene::kLastLevel) {
            setActive(levelComplete, true);
            setActive(nextButton, true);
        }
        // After the last level there is nothing to go on to, so the panel appears without its next
        // button.
        if (level == scene::kLastLevel) {
            setActive(levelComplete, true);
            setActive(nextButton, false);
        }
        SDKVeltoCore::showInterstitialAD(SdkMonitorType::Win);
    }
    // Runs whatever the outcome was, so cash earned before a crash counts too.
    prefs.setInt(pref::TotalEarning, prefs.getInt(pref::TotalEarning) + prefs.getInt(pref::Earning));
    if (timeTxt) timeTxt->text = results::timeText(prefs.getInt(pref::Time));
    if (earningTxt) earningTxt->text = results::cashText(prefs.getInt(pref::Earning));
}

void GameOverController::Restart() {
    setActive(loading, true);
    startRoutine("wait", wait());
}

// The back key does what the main-menu button does.
void GameOverController::update() {
    if (back_.pressed(engine().input())) MainMenu();
}

void GameOverController::MainMenu() {
    setActive(loading, true);
    engine().loadScene(game::scene::MainMenu);
}

void GameOverController::NextButton() {
    auto& prefs = engine().prefs();
    const int level = prefs.getInt(game::pref::Level);
    // At the last level this returns before the overlay goes on or Level changes, so a stray
    // message has no effect.
    if (level >= game::scene::kLastLevel) return;
    setActive(loading, true);
    // Stored before the routine starts, because wait() takes the level from the preferences and
    // not from an argument.
    prefs.setInt(game::pref::Level, level + 1);
    startRoutine("wait", wait());
}

void GameOverController::FacebookButton() {
    // Nothing is opened here; the stored 1 keeps GameOverScript from offering its rating dialog,
    // which it does only at 0.
    engine().prefs().setInt(game::pref::RateUs, 1);
}

void GameOverController::RatusButtonClick() {
    engine().prefs().setInt(game::pref::RateUs, 1);
}

eng::Routine GameOverController::wait() {
    co_await eng::WaitSeconds{kLoadDelay};
    engine().loadScene(game::scene::levelSceneName(engine().prefs().getInt(game::pref::Level)));
    stopRoutines("wait");
}

// The scene asked for did not load: the overlay goes so the buttons answer again.
void GameOverController::onSceneLoadFailed(const std::string&) {
    if (loading) loading->setActive(false);
}
