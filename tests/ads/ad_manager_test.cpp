// The ad manager over the test network: requests, showing, every event line.
#include <gtest/gtest.h>

#include "AdsFixture.h"

using namespace adstest;
using eng::ads::AdFormat;
using Lines = std::vector<std::string>;

namespace {
// Seven frames make 0.7 s, two more than the delay needs, so rounding in the summed frame times
// cannot hold a fill back.
constexpr int kFill = 7;  // frames of 0.1 s past the 0.5 s fill delay

bool has(const Lines& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
}  // namespace

// The identifiers are checked before Start, which shows that they are filled in without it; Start
// then hands the application's one to the network.
TEST(AdManager, IdentifiersComeFromSettings) {
    AdsFixture f;
    auto& m = f.ads();
    EXPECT_EQ(m.appId, "fixture-app");
    EXPECT_EQ(m.bannerId, "fixture-banner");
    EXPECT_EQ(m.interstitialId, "fixture-interstitial");
    EXPECT_EQ(m.rewardAdId, "fixture-rewarded");
    m.Start();
    EXPECT_TRUE(f.net().initialized());
    EXPECT_EQ(f.net().appId(), "fixture-app");
}

TEST(AdManager, RequestAllLoadsThreeFormatsInOrderWithFreshRequestsAndTheBannerShowsItself) {
    AdsFixture f;
    f.ads().RequesAd(AdType::All);
    EXPECT_EQ(f.activity(), (Lines{"create banner fixture-banner", "load banner fixture-banner",
                                   "create interstitial fixture-interstitial", "load interstitial fixture-interstitial",
                                   "create rewarded fixture-rewarded", "load rewarded fixture-rewarded"}));
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(f.net().loads().size(), 3u);
    const auto& r = f.net().loads()[0].request;
    EXPECT_EQ(r.testDevices, (Lines{"SIMULATOR", "FIXTURE-DEVICE"}));
    EXPECT_EQ(r.keywords, Lines{"game"});
    EXPECT_EQ(r.gender, eng::ads::Gender::Male);
    EXPECT_EQ(r.birthday, (eng::ads::Date{1985, 1, 1}));
    EXPECT_EQ(r.childDirected, std::optional<bool>(false));
    EXPECT_EQ(r.extras, (std::vector<std::pair<std::string, std::string>>{{"color_bg", "9B30FF"}}));
    EXPECT_EQ(f.ads().bannerView->size(), eng::ads::AdSize::fullWidthAdaptive());
    EXPECT_EQ(f.ads().bannerView->position(), eng::ads::AdPosition::Bottom);

    // Four frames are 0.4 s, still short of the 0.5 s delay; the remaining three bring the total
    // to 0.7 s, and the three load lines appear in request order.
    f.step(4);
    EXPECT_TRUE(f.lines().empty()) << "fills wait for the delay";
    f.step(kFill - 4);
    EXPECT_EQ(f.lines(), (Lines{"Banner HandleAdLoaded event received",
                                "Interstitial HandleInterstitialLoaded event received",
                                "HandleRewardedAdLoaded event received"}));
    EXPECT_TRUE(has(f.activity(), "show banner fixture-banner"));
    // One more frame is stepped before the overlay's fields are read, while the "show" entry above
    // is already in the record.
    f.step();
    EXPECT_EQ(f.overlay()->banners, Lines{"fixture-banner"});
    EXPECT_EQ(f.overlay()->showing, "");
    EXPECT_FALSE(f.e().input().blocked()) << "a banner takes no input";
}

// Numbers outside the enumeration are cast in on purpose. Zero is tried only for showing, not for
// requesting. Both calls must leave the record as well as the log empty, even after enough frames
// for a fill to arrive.
TEST(AdManager, ValuesOutsideTheFormatsDoNothing) {
    AdsFixture f;
    for (int v : {-1, 4, 99}) f.ads().RequesAd(static_cast<AdType>(v));
    for (int v : {0, -1, 4}) f.ads().ShowAd(static_cast<AdType>(v));
    f.step(kFill);
    EXPECT_TRUE(f.activity().empty());
    EXPECT_TRUE(f.lines().empty());
}

TEST(AdManager, ASecondRequestDestroysTheFirstObjectBeforeCreatingTheNext) {
    struct Case { AdType type; const char* format; const char* unit; };
    for (Case c : {Case{AdType::Banner, "banner", "fixture-banner"},
                   Case{AdType::Interstitial, "interstitial", "fixture-interstitial"}}) {
        AdsFixture f;
        f.ads().RequesAd(c.type);
        // This second owner keeps the replaced object alive, so destroyed() can still be asked
        // after the manager has let go of it.
        std::shared_ptr<eng::ads::AdObject> first =
            c.type == AdType::Banner ? std::shared_ptr<eng::ads::AdObject>(f.ads().bannerView)
                                     : std::shared_ptr<eng::ads::AdObject>(f.ads().interstitial);
        // The first request left two entries, create and load, so the mark is 2 and the comparison
        // below sees just the three of the second request, destroy first.
        size_t mark = f.activity().size();
        f.ads().RequesAd(c.type);
        std::string u = std::string(c.format) + " " + c.unit;
        EXPECT_EQ(f.activity(mark), (Lines{"destroy " + u, "create " + u, "load " + u})) << c.format;
        EXPECT_TRUE(first->destroyed());
        f.step(kFill);
        // Both requests were made before any fill was due. If the destroyed object still reported
        // its own, there would be two lines here instead of one.
        EXPECT_EQ(f.lines().size(), 1u) << "the destroyed object raises nothing: " << c.format;
    }
}

// Interstitial and rewarded ads must be loaded before they show, and being requested is not
// enough. A banner follows another rule: the first show call creates the missing view, and the
// next one shows it whether or not it has loaded.
TEST(AdManager, ShowingWhatIsNotReadyLogsAndShowsNothing) {
    AdsFixture f;
    ViewAdProbe probe;
    f.ads().ShowAd(AdType::Interstitial);
    f.ads().ShowAd(AdType::RewardVideo);
    f.ads().RequesAd(AdType::RewardVideo);
    f.ads().ShowAd(AdType::RewardVideo);  // requested, still loading
    EXPECT_EQ(f.lines(), (Lines{"Interstitial is not ready yet", "Rewarded ad is not ready yet",
                                "Rewarded ad is not ready yet"}));
    f.clear();
    f.ads().ShowAd(AdType::Banner);  // no banner view yet: one is requested
    EXPECT_EQ(f.lines(), Lines{"BannerView ad is not ready yet"});
    EXPECT_TRUE(has(f.activity(), "create banner fixture-banner"));
    f.clear();
    f.ads().ShowAd(AdType::Banner);  // the view exists: shown although it has not loaded
    EXPECT_TRUE(f.lines().empty());
    EXPECT_EQ(f.activity().back(), "show banner fixture-banner");
    // Two frames are 0.2 s, so the banner requested above is still unfilled when the probe and the
    // overlay are checked.
    f.step(2);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(f.overlay()->showing, "");
}

// Follows one interstitial through load, show, close by the back key and replacement, then shows
// the replacement. Input is watched alongside, because the key press that closes the ad must not
// reach the game as well.
TEST(AdManager, AClosedInterstitialIsReplacedAtOnceAndShowsAgain) {
    AdsFixture f;
    f.ads().RequesAd(AdType::Interstitial);
    f.step(kFill);
    f.clear();
    // Holding the old object also makes the later pointer comparison sound: while it lives, its
    // replacement cannot be given the same address.
    auto first = f.ads().interstitial;
    f.ads().ShowAd(AdType::Interstitial);
    // Checked before any frame is stepped: a touch in the very frame of the show call must already
    // be kept from the game.
    EXPECT_TRUE(f.e().input().blocked()) << "the ad owns the input from the moment it shows";
    f.step();
    EXPECT_EQ(f.lines(), Lines{"Interstitial HandleInterstitialOpened event received"});
    EXPECT_EQ(f.overlay()->showing, "interstitial");
    EXPECT_TRUE(f.overlay()->closable);

    // The key goes down in one frame and up in a later one. Input stays blocked between the two,
    // and only the frame after the release hands it back to the game.
    f.e().input().injectKey(eng::key::Escape, true);
    f.step();
    EXPECT_EQ(f.lines().back(), "Interstitial HandleInterstitialClosed event received");
    EXPECT_NE(f.ads().interstitial, first);
    EXPECT_TRUE(first->destroyed());
    EXPECT_TRUE(f.e().input().blocked()) << "the back key that closed it stays with the ad";
    EXPECT_FALSE(f.e().input().getKeyDown(eng::key::Escape));
    f.e().input().injectKey(eng::key::Escape, false);
    f.step();
    EXPECT_FALSE(f.e().input().blocked());
    EXPECT_EQ(f.overlay()->showing, "");

    // The replacement was requested when the first ad closed and needs its own fill delay; showing
    // it before that would log "not ready". Clearing afterwards drops its loaded line.
    f.step(kFill);
    f.clear();
    f.ads().ShowAd(AdType::Interstitial);
    f.step();
    EXPECT_EQ(f.lines(), Lines{"Interstitial HandleInterstitialOpened event received"});
}

// Opening, countdown, reward and close are separate steps here. The reward line comes when the
// countdown ends, but ViewAd is posted only at the close, so code that pays on ViewAd pays after
// the player has left the ad.
TEST(AdManager, RewardedAdCountsDownInUnscaledTimeRewardsAndPostsViewAdOnClose) {
    AdsFixture f;
    ViewAdProbe probe;
    // With the scale at zero, a fill delay or countdown measured in game time would never end; the
    // check that game time is still 0.0 at the end proves that the scale stayed in force.
    f.e().setTimeScale(0);  // shown from the pause menu: game time stands still
    f.ads().RequesAd(AdType::RewardVideo);
    f.step(kFill);
    f.clear();
    f.ads().ShowAd(AdType::RewardVideo);
    f.step();
    EXPECT_EQ(f.lines(), Lines{"HandleRewardedAdOpening event received"});
    EXPECT_EQ(f.overlay()->showing, "rewarded");
    EXPECT_FALSE(f.overlay()->closable);

    // Neither the back key nor the close button work during the countdown.
    auto& in = f.e().input();
    eng::Rect c = eng::ads::TestAdNetwork::closeButtonRect(1280, 720);
    // The button's rectangle counts y from the top and the pointer from the bottom, so y is
    // flipped: a centre 55 below the top of a 720 high screen becomes 665.
    eng::Vec2 closeAt{c.x + c.width / 2, 720 - (c.y + c.height / 2)};  // pointer coordinates
    // Press and release fall in separate frames. With the frame after the show call this makes
    // four frames, 0.4 s, so both attempts land well inside the 2 s countdown.
    in.injectKey(eng::key::Escape, true);
    f.step();
    in.injectKey(eng::key::Escape, false);
    in.injectTouch(0, eng::TouchPhase::Began, closeAt);
    f.step();
    in.injectTouch(0, eng::TouchPhase::Ended, closeAt);
    f.step();
    EXPECT_EQ(f.overlay()->showing, "rewarded");
    EXPECT_EQ(probe.calls, 0);

    // With the four frames already spent, 2.4 s have passed, which puts the end of the countdown
    // safely behind.
    f.step(20);  // 2 s countdown
    EXPECT_EQ(f.lines().back(), "HandleRewardedAdRewarded event received for 10 coins");
    EXPECT_TRUE(f.overlay()->closable);
    EXPECT_EQ(probe.calls, 0) << "the reward itself only logs";
    EXPECT_EQ(f.e().time().time, 0.0);

    // Taken before the close, since the manager swaps in a new object then.
    auto first = f.ads().rewardedAd;
    in.injectTouch(0, eng::TouchPhase::Began, closeAt);
    f.step();
    in.injectTouch(0, eng::TouchPhase::Ended, closeAt);
    f.step();
    EXPECT_EQ(f.lines().back(), "HandleRewardedAdClosed event received");
    // Exactly one post with a true payload: a second one could make a listener pay twice.
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(probe.lastWasBool);
    EXPECT_TRUE(probe.last);
    EXPECT_NE(f.ads().rewardedAd, first);
    // The replacement is already loading when the close has been handled, with no further call by
    // the test.
    EXPECT_EQ(f.activity().back(), "load rewarded fixture-rewarded");
}

TEST(AdManager, ConfiguredFailedFillsLogTheNetworksMessage) {
    AdsFixture f({.touch = true, .settings = {{"ads.test.failMessage", "No fill"}}});
    f.ads().RequesAd(AdType::All);
    f.step(kFill);
    EXPECT_EQ(f.lines(), (Lines{"Banner HandleFailedToReceiveAd event received with message: No fill",
                                "Interstitial HandleInterstitialFailedToLoad event received with message: No fill",
                                "HandleRewardedAdFailedToLoad event received with message: No fill"}));
    f.clear();
    // Three more seconds are six times the fill delay, so a retry would have failed again and left
    // another line.
    f.step(30);
    EXPECT_TRUE(f.lines().empty()) << "a failed load is not retried";
    f.ads().ShowAd(AdType::Interstitial);
    EXPECT_EQ(f.lines(), Lines{"Interstitial is not ready yet"});
}

// The order of the two show calls matters: the interstitial takes the screen, and the rewarded ad,
// although loaded, is turned down. No frame lies between the calls, so the refusal does not depend
// on the first ad having been drawn.
TEST(AdManager, ARewardedAdThatCannotShowReportsTheNetworksMessage) {
    AdsFixture f;
    f.ads().RequesAd(AdType::Interstitial);
    f.ads().RequesAd(AdType::RewardVideo);
    f.step(kFill);
    f.clear();
    f.ads().ShowAd(AdType::Interstitial);
    f.ads().ShowAd(AdType::RewardVideo);
    f.step();
    EXPECT_EQ(f.lines(), (Lines{"Interstitial HandleInterstitialOpened event received",
                                "HandleRewardedAdFailedToShow event received with message: Another ad is on screen"}));
}

// Calls the handlers directly, which also covers events that the other tests do not bring about.
// The amounts pin the number format: 2.5 keeps its fraction, 100 gets no decimals, and an empty
// unit or message leaves the trailing space in place.
TEST(AdManager, EveryHandlerWritesItsLine) {
    AdsFixture f;
    auto& m = f.ads();
    struct Case { void (*call)(GameAdManager&); const char* line; };
    const Case cases[] = {
        {[](GameAdManager& a) { a.HandleAdOpened(); }, "Banner HandleAdOpened event received"},
        {[](GameAdManager& a) { a.HandleAdLeftApplication(); }, "Banner HandleAdLeftApplication event received"},
        {[](GameAdManager& a) { a.HandleInterstitialLeftApplication(); },
         "Interstitial HandleInterstitialLeftApplication event received"},
        {[](GameAdManager& a) { a.HandleAdFailedToLoad("m1"); },
         "Banner HandleFailedToReceiveAd event received with message: m1"},
        {[](GameAdManager& a) { a.HandleRewardedAdFailedToShow(""); },
         "HandleRewardedAdFailedToShow event received with message: "},
        {[](GameAdManager& a) { a.HandleUserEarnedReward({2.5, "gems"}); },
         "HandleRewardedAdRewarded event received for 2.5 gems"},
        {[](GameAdManager& a) { a.HandleUserEarnedReward({100, ""}); },
         "HandleRewardedAdRewarded event received for 100 "},
    };
    // Clearing before each call makes the comparison exact: one handler, one line.
    for (auto& c : cases) {
        f.clear();
        c.call(m);
        EXPECT_EQ(f.lines(), Lines{c.line});
    }
    // A closed banner asks for a new one after its line.
    f.clear();
    m.HandleAdClosed();
    EXPECT_EQ(f.lines(), Lines{"Banner HandleAdClosed event received"});
    // The record is read from its start, so it also proves that none of the handlers in the table,
    // the failed load included, asked the network for anything.
    EXPECT_EQ(f.activity(), (Lines{"create banner fixture-banner", "load banner fixture-banner"}));
}
