#include "ads/CallBack.h"
#include "ads/GameAdManager.h"
#include "ads/NotificationCenter.h"
#include "ads/SDKVeltoCore.h"
#include "ads/SdkInit.h"
#include "engine/ads/AdRuntime.h"
#include "engine/ads/TestAdNetwork.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

// Component types of this subsystem, by their scene-data names.
void register_ads(eng::TypeRegistry& reg) {
    reg.add<SDKVeltoCore>();
    reg.add<SdkInit>();
    reg.add<CallBack>();
    reg.add<eng::ads::TestAdOverlay>();
}

// The ad layer joins the engine's input step; the advertising state of the
// process starts afresh (the manager reads its identifiers from the settings).
void install_ads(eng::Engine& e) {
    eng::ads::attach(e);
    GameAdManager::reset();
    NotificationCenter::reset();
    SDKVeltoCore::isTest = false;
    SDKVeltoCore::servesDesktop = SDKVeltoCore::desktopSetting(e.settings());
}
