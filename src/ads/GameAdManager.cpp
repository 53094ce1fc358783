/*
 * Runs the banner, interstitial and rewarded ads from one process-wide manager. The ids come from
 * the attached engine's settings when the manager is built; Start() hands the app id to the
 * network, the request methods create an ad, hook up its events and load it, and the show methods
 * display it or log that it is not ready. Closing an ad requests its successor. Most events are
 * just logged, but a loaded banner shows itself and a closed rewarded ad posts ViewAd.
 */
#include "ads/GameAdManager.h"

#include "ads/AdsHost.h"
#include "ads/NotificationCenter.h"
#include "engine/core/Math.h"

using namespace eng::ads;

namespace {
// Null until the first instance() call, and again after reset().
std::unique_ptr<GameAdManager> g_manager;
}

GameAdManager& GameAdManager::instance() {
    if (!g_manager) g_manager = std::make_unique<GameAdManager>();
    return *g_manager;
}

void GameAdManager::reset() { g_manager.reset(); }

GameAdManager::GameAdManager() {
    // The settings are read only here. A manager built before an engine is attached keeps its
    // default ids until reset() and a new instance() call; later changes to the settings need the
    // same.
    if (auto* e = adshost::engine()) {
        const auto& s = e->settings();
        appId = s.getString(kAppIdKey);
        rewardAdId = s.getString(kRewardedIdKey);
        bannerId = s.getString(kBannerIdKey);
        interstitialId = s.getString(kInterstitialIdKey);
        testDeviceId_ = s.getString(kTestDeviceKey);
    }
}

GameAdManager::~GameAdManager() {
    if (bannerView) bannerView->destroy();
    if (interstitial) interstitial->destroy();
}

void GameAdManager::Start() { network().initialize(appId); }

void GameAdManager::RequesAd(AdType adType) {
    switch (adType) {
        case AdType::All:
            RequestBanner();
            RequestInterstitial();
            CreateAndLoadRewardedAd();
            break;
        case AdType::Banner: RequestBanner(); break;
        case AdType::Interstitial: RequestInterstitial(); break;
        case AdType::RewardVideo: CreateAndLoadRewardedAd(); break;
        default: break;
    }
}

void GameAdManager::ShowAd(AdType adType) {
    switch (adType) {
        case AdType::Banner: ShowBannerAd(); break;
        case AdType::Interstitial: ShowInterstitial(); break;
        case AdType::RewardVideo: ShowRewardedAd(); break;
        // AdType::All ends here too, so asking to show it does nothing.
        default: break;
    }
}

// One request form serves all three formats with the same fixed targeting; only the second test
// device comes from the settings.
AdRequest GameAdManager::CreateAdRequest() const {
    return AdRequest::Builder()
        .addTestDevice(AdRequest::kSimulator)
        .addTestDevice(testDeviceId_)
        .addKeyword("game")
        .setGender(Gender::Male)
        .setBirthday({1985, 1, 1})
        .tagForChildDirectedTreatment(false)
        .addExtra("color_bg", "9B30FF")
        .build();
}

// The handlers reach the manager through instance(), so an event raised after
// a reset lands on the manager of the day, never on a dead one.
void GameAdManager::RequestBanner() {
    // The old banner is destroyed while its pointer is still held, before the new one takes the
    // bottom position.
    if (bannerView) bannerView->destroy();
    bannerView = network().createBanner(bannerId, AdSize::fullWidthAdaptive(), AdPosition::Bottom);
    bannerView->onLoaded += [] { instance().HandleAdLoaded(); };
    bannerView->onFailedToLoad += [](const std::string& m) { instance().HandleAdFailedToLoad(m); };
    bannerView->onOpening += [] { instance().HandleAdOpened(); };
    bannerView->onClosed += [] { instance().HandleAdClosed(); };
    bannerView->onLeftApplication += [] { instance().HandleAdLeftApplication(); };
    // Loading comes last, so an event raised during the call already finds its handler.
    bannerView->loadAd(CreateAdRequest());
}

void GameAdManager::RequestInterstitial() {
    // Same order as for the banner: destroy, create, hook up, load. Nothing shows the result until
    // ShowInterstitial() is called.
    if (interstitial) interstitial->destroy();
    interstitial = network().createInterstitial(interstitialId);
    interstitial->onLoaded += [] { instance().HandleInterstitialLoaded(); };
    interstitial->onFailedToLoad += [](const std::string& m) { instance().HandleInterstitialFailedToLoad(m); };
    interstitial->onOpening += [] { instance().HandleInterstitialOpened(); };
    interstitial->onClosed += [] { instance().HandleInterstitialClosed(); };
    interstitial->onLeftApplication += [] { instance().HandleInterstitialLeftApplication(); };
    interstitial->loadAd(CreateAdRequest());
}

void GameAdManager::CreateAndLoadRewardedAd() {
    // Reached from a request and from HandleRewardedAdClosed(), so a fresh ad takes the place of
    // the one just watched.
    rewardedAd = network().createRewarded(rewardAdId);
    rewardedAd->onLoaded += [] { instance().HandleRewardedAdLoaded(); };
    rewardedAd->onFailedToLoad += [](const std::string& m) { instance().HandleRewardedAdFailedToLoad(m); };
    rewardedAd->onOpening += [] { instance().HandleRewardedAdOpening(); };
    rewardedAd->onFailedToShow += [](const std::string& m) { instance().HandleRewardedAdFailedToShow(m); };
    rewardedAd->onUserEarnedReward += [](const Reward& r) { instance().HandleUserEarnedReward(r); };
    rewardedAd->onClosed += [] { instance().HandleRewardedAdClosed(); };
    rewardedAd->loadAd(CreateAdRequest());
}

void GameAdManager::ShowBannerAd() {
    // Tests only that a banner exists, not that it has loaded. With none yet, a request goes out
    // and HandleAdLoaded() comes back here to show it, so the caller need not ask again.
    if (bannerView) {
        bannerView->show();
    } else {
        RequestBanner();
        adshost::info("BannerView ad is not ready yet");
    }
}

void GameAdManager::ShowInterstitial() {
    // Unlike the banner, a missing or unloaded interstitial is not requested from here; the call
    // just logs.
    if (interstitial && interstitial->isLoaded()) interstitial->show();
    else adshost::info("Interstitial is not ready yet");
}

void GameAdManager::ShowRewardedAd() {
    // A load may still be running or have failed, hence the isLoaded() test. Nothing is requested
    // here, so after a failed load a new attempt has to come through RequesAd().
    if (rewardedAd && rewardedAd->isLoaded()) rewardedAd->show();
    else adshost::info("Rewarded ad is not ready yet");
}

void GameAdManager::HandleAdLoaded() {
    // Puts the banner on screen without a ShowAd() call, after the first request as well as after
    // the reload that follows a close.
    ShowBannerAd();
    adshost::info("Banner HandleAdLoaded event received");
}

void GameAdManager::HandleAdFailedToLoad(const std::string& message) {
    adshost::info("Banner HandleFailedToReceiveAd event received with message: " + message);
}

void GameAdManager::HandleAdOpened() { adshost::info("Banner HandleAdOpened event received"); }

void GameAdManager::HandleAdClosed() {
    adshost::info("Banner HandleAdClosed event received");
    // The replacement appears by itself once loaded, through HandleAdLoaded().
    RequestBanner();
}

void GameAdManager::HandleAdLeftApplication() { adshost::info("Banner HandleAdLeftApplication event received"); }

void GameAdManager::HandleInterstitialLoaded() { adshost::info("Interstitial HandleInterstitialLoaded event received"); }

void GameAdManager::HandleInterstitialFailedToLoad(const std::string& message) {
    adshost::info("Interstitial HandleInterstitialFailedToLoad event received with message: " + message);
}

void GameAdManager::HandleInterstitialOpened() { adshost::info("Interstitial HandleInterstitialOpened event received"); }

void GameAdManager::HandleInterstitialClosed() {
    // Fetches the next interstitial right away, so that a later ShowInterstitial() can find one
    // loaded.
    RequestInterstitial();
    adshost::info("Interstitial HandleInterstitialClosed event received");
}

void GameAdManager::HandleInterstitialLeftApplication() {
    adshost::info("Interstitial HandleInterstitialLeftApplication event received");
}

void GameAdManager::HandleRewardedAdLoaded() { adshost::info("HandleRewardedAdLoaded event received"); }

void GameAdManager::HandleRewardedAdFailedToLoad(const std::string& message) {
    adshost::info("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void GameAdManager::HandleRewardedAdOpening() { adshost::info("HandleRewardedAdOpening event received"); }

void GameAdManager::HandleRewardedAdFailedToShow(const std::string& message) {
    adshost::info("HandleRewardedAdFailedToShow event received with message: " + message);
}

void GameAdManager::HandleUserEarnedReward(const Reward& reward) {
    adshost::info("HandleRewardedAdRewarded event received for " + eng::formatDouble(reward.amount) + " " +
                  reward.type);
}

void GameAdManager::HandleRewardedAdClosed() {
    // Requested before the post below, so listeners run with the next ad already on its way.
    CreateAndLoadRewardedAd();
    adshost::info("HandleRewardedAdClosed event received");
    // The same key and payload type as CallBack::ViewAdComplete() posts, so a listener can handle
    // both sources alike.
    NotificationCenter::Default().Post(NotificationKey::ViewAd, true);
}
