/*
 * Decides whether an advertising call reaches GameAdManager or only becomes a log line. showsAds
 * makes the choice afresh on each call, so a changed flag counts at once.
 */
#include "ads/SDKVeltoCore.h"

#include <string>

#include "ads/AdsHost.h"
#include "ads/GameAdManager.h"
#include "engine/core/Settings.h"

namespace {
bool showsAds() {
    auto* e = adshost::engine();
    if (!e || SDKVeltoCore::isTest) return false;
    return e->platform().code() == eng::PlatformCode::Phone || SDKVeltoCore::servesDesktop;
}
}  // namespace

bool SDKVeltoCore::desktopSetting(const eng::Settings& s) {
    if (!s.has(kDesktopKey)) return true;
    const std::string v = s.getString(kDesktopKey);
    if (v == "1" || v == "true") return true;
    if (v == "0" || v == "false") return false;
    // Matching is exact, so "True" or an empty value throws, while a missing key has already
    // returned true.
    throw eng::DataError("settings", "", kDesktopKey, "expects 1 or 0, got \"" + v + "\"");
}

void SDKVeltoCore::init() { adshost::error("----init----"); }

void SDKVeltoCore::showInterstitialAD(int32_t type) {
    // FreeCash (3) asks for the rewarded ad; Win (5), like other values, for the interstitial.
    if (showsAds())
        GameAdManager::instance().ShowAd(type == SdkMonitorType::FreeCash ? AdType::RewardVideo : AdType::Interstitial);
    else
        adshost::error("showInterstitialAD:" + std::to_string(type));
}

void SDKVeltoCore::showBanaerAD(int32_t type) {
    if (!showsAds()) adshost::error("showBanaerAD:" + std::to_string(type));
}
