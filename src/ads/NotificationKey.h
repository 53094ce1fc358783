#pragma once

// Names of the notifications the game posts on the notification center.
namespace NotificationKey {
inline constexpr const char* ChangeLanguage = "ChangeLanguage";
inline constexpr const char* BuyGiftPakageSucceed = "BuyGiftPakageSucceed";
inline constexpr const char* BuyGiftPakagefailure = "BuyGiftPakagefailure";
inline constexpr const char* ResurrectionPlayer = "ResurrectionPlayer";
inline constexpr const char* SdkSuccess = "SdkSuccess";
// A rewarded advertisement ended; the payload is a bool, true when watched.
inline constexpr const char* ViewAd = "ViewAd";
}  // namespace NotificationKey
