/*
 * Initialises the bridge and then makes the main-scene banner call on start, and quits the
 * platform on the "ExitGame" message.
 */
#include "ads/SdkInit.h"

#include "ads/SDKVeltoCore.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

SdkInit::SdkInit() { onMessage("ExitGame", [this] { ExitGame(); }); }

void SdkInit::reflect(eng::Reflector& r) { r.field("moreGameButton", moreGameButton); }

void SdkInit::start() {
    SDKVeltoCore::init();
    SDKVeltoCore::showBanaerAD(SdkMonitorType::MainScene);
}

void SdkInit::ExitGame() { engine().platform().quit(); }
