#pragma once
#include <cstdint>

#include "ads/SdkMonitorType.h"
#include "engine/core/Behaviour.h"

namespace eng { class Settings; }

// The publisher bridge every scene calls at its advertising moments. On the
// phone, and on the desktop while the setting "ads.desktop" is on (the
// default), it shows the ad manager's advertisements (a rewarded one for free
// cash, an interstitial otherwise); otherwise, and in test mode, it only
// writes an error-level log line. Used through its class-level members.
class SDKVeltoCore : public eng::Behaviour {
    HAULER_COMPONENT(SDKVeltoCore)
public:
    // Test mode: no advertisement is shown, every call is logged instead.
    static inline bool isTest = false;
    // The desktop is served like the phone; set from "ads.desktop" at start-up.
    static inline bool servesDesktop = true;
    static constexpr const char* kDesktopKey = "ads.desktop";
    // "ads.desktop": 1/true (also when missing) or 0/false; throws DataError otherwise.
    static bool desktopSetting(const eng::Settings& s);

    static void init();
    static void showInterstitialAD(int32_t type);
    static void showBanaerAD(int32_t type);
};
