#pragma once
#include <cstdint>

#include "ads/SdkMonitorType.h"
#include "engine/core/Behaviour.h"

// The publisher bridge every scene calls at its advertising moments. On the
// phone it shows the ad manager's advertisements (a rewarded one for free
// cash, an interstitial otherwise); elsewhere, and in test mode, it only
// writes an error-level log line. Used through its class-level members.
class SDKVeltoCore : public eng::Behaviour {
    HAULER_COMPONENT(SDKVeltoCore)
public:
    // Test mode: no advertisement is shown, every call is logged instead.
    static inline bool isTest = false;

    static void init();
    static void showInterstitialAD(int32_t type);
    static void showBanaerAD(int32_t type);
};
