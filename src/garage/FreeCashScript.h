#pragma once
// A free-cash dialog with a waiting period: watch-now credits 100 cash at
// once; the offer button hides for 3 minutes after StartTimer.
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"

class FreeCashScript : public eng::Behaviour {
    HAULER_COMPONENT(FreeCashScript)
public:
    FreeCashScript();
    void reflect(eng::Reflector& r) override;

    void showDialogButton();
    void crossButton();
    void WatchNowButton();
    void showAd();
    void StartTimer();
    void calculateTime();

    // Date-times as 100-ns ticks since 1 January of year 1 (local clock).
    long long oldTime = 0;
    long long currentTime = 0;
    long long diffenrce = 0;  // ticks
    eng::Ref<eng::GameObject> FreeCashDialog;
    eng::Ref<eng::GameObject> FreeCashButton;
    eng::Ref<eng::UIText> RemainingTime;

    static constexpr long long kWaitTicks = 3LL * 60 * 10000000LL;  // 3 minutes
    static constexpr int kFreeCash = 100;
    int64_t startCode() const { return temp; }

private:
    int64_t temp = 0;
};
