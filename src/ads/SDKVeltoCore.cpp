#include "ads/SDKVeltoCore.h"

#include <string>

#include "ads/AdsHost.h"
#include "ads/GameAdManager.h"

namespace {
bool showsAds() {
    auto* e = adshost::engine();
    return e && e->platform().code() == eng::PlatformCode::Phone && !SDKVeltoCore::isTest;
}
}  // namespace

void SDKVeltoCore::init() { adshost::error("----init----"); }

void SDKVeltoCore::showInterstitialAD(int32_t type) {
    if (showsAds())
        GameAdManager::instance().ShowAd(type == SdkMonitorType::FreeCash ? AdType::RewardVideo : AdType::Interstitial);
    else
        adshost::error("showInterstitialAD:" + std::to_string(type));
}

void SDKVeltoCore::showBanaerAD(int32_t type) {
    if (!showsAds()) adshost::error("showBanaerAD:" + std::to_string(type));
}
