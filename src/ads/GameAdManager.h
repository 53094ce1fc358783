#pragma once
#include <memory>
#include <string>

#include "ads/AdType.h"
#include "engine/ads/AdSdk.h"

// The single owner of the game's advertisements: a banner at the bottom of
// the screen, an interstitial and a rewarded advertisement. It lives for the
// whole process. Every SDK event is logged; a closed ad is replaced by a fresh
// one at once, and a closed rewarded ad posts "ViewAd" with true.
class GameAdManager {
public:
    // The manager, created on first access with the identifiers of the
    // settings of the attached engine.
    static GameAdManager& instance();
    // Drops the manager and its ads (a fresh process, tests).
    static void reset();

    GameAdManager();
    ~GameAdManager();
    GameAdManager(const GameAdManager&) = delete;
    GameAdManager& operator=(const GameAdManager&) = delete;

    std::string appId;
    std::string rewardAdId;
    std::string bannerId;
    std::string interstitialId;
    std::shared_ptr<eng::ads::BannerView> bannerView;
    std::shared_ptr<eng::ads::InterstitialAd> interstitial;
    std::shared_ptr<eng::ads::RewardedAd> rewardedAd;

    // Initialises the advertising SDK with appId.
    void Start();
    // All requests banner, interstitial and rewarded in that order; other
    // values outside the enumeration do nothing.
    void RequesAd(AdType adType);
    // Banner, Interstitial or RewardVideo; All and anything else do nothing.
    void ShowAd(AdType adType);
    void CreateAndLoadRewardedAd();

    // SDK events.
    void HandleAdLoaded();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    void HandleUserEarnedReward(const eng::ads::Reward& reward);
    void HandleRewardedAdClosed();

    // Setting keys of the identifiers.
    static constexpr const char* kAppIdKey = "ads.appId";
    static constexpr const char* kBannerIdKey = "ads.bannerId";
    static constexpr const char* kInterstitialIdKey = "ads.interstitialId";
    static constexpr const char* kRewardedIdKey = "ads.rewardedId";
    static constexpr const char* kTestDeviceKey = "ads.testDeviceId";

private:
    eng::ads::AdRequest CreateAdRequest() const;
    void RequestBanner();
    void RequestInterstitial();
    void ShowBannerAd();
    void ShowInterstitial();
    void ShowRewardedAd();

    std::string testDeviceId_;
};
