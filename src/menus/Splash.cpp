/*
 * Starts the ad manager in awake() and requests two advertisements in start(), then leaves for the
 * main menu on a timer.
 */
#include "menus/Splash.h"

#include "ads/GameAdManager.h"
#include "engine/core/Engine.h"
#include "game/GameKeys.h"

Splash::Splash() {
    // Binds the name that start() passes to invoke(); the two strings must match.
    onMessage("wait", [this] { wait(); });
}

void Splash::awake() {
    GameAdManager::instance().Start();
}

void Splash::start() {
    GameAdManager::instance().RequesAd(AdType::Interstitial);
    GameAdManager::instance().RequesAd(AdType::RewardVideo);
    // Does not wait for the advertisements to arrive.
    invoke("wait", kDelay);
}

void Splash::wait() {
    engine().loadScene(game::scene::MainMenu);
}
