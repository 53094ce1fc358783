#pragma once
#include <cstdint>

// The advertising moments the scenes pass to SDKVeltoCore.
namespace SdkMonitorType {
inline constexpr int32_t ClickPlayGame = 0;
inline constexpr int32_t ClickPlayGame_Pay = 1;
inline constexpr int32_t MainScene = 1;
inline constexpr int32_t Level = 2;
inline constexpr int32_t FreeCash = 3;
inline constexpr int32_t Pause = 4;
inline constexpr int32_t Win = 5;
inline constexpr int32_t Lose = 6;
inline constexpr int32_t SelectPlayer = 7;
}  // namespace SdkMonitorType
