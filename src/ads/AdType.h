#pragma once
#include <cstdint>

// The advertisement formats of the ad manager; All is for requests only.
enum class AdType : int32_t {
    All = 0,
    Banner = 1,
    Interstitial = 2,
    RewardVideo = 3,
};
