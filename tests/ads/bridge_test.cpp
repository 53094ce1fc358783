// The publisher bridge, the notification bus and the host-message receiver.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "ads/CallBack.h"
#include "ads/SDKVeltoCore.h"

using namespace adstest;
using Lines = std::vector<std::string>;

namespace {
// The bus's own texts, which say that there is no such notification: the first for a post, the
// second for a removal.
const std::string kNoNotice = "抛通知操作：没有这个通知";
const std::string kNoRemove = "移除操作：没有这个通知";
}  // namespace

// Separates a name never registered from one whose handlers have all gone. The first logs on post
// and on removal; the second stays known with zero handlers and is silent. The test needs a bus on
// which ViewAd has not been registered before.
TEST(NotificationCenter, UnknownNamesLogTheirLinesAndEmptiedNamesStaySilent) {
    AdsFixture f;
    auto& nc = NotificationCenter::Default();
    nc.Post(NotificationKey::SdkSuccess, std::string("Success"));
    nc.Post(NotificationKey::ViewAd, true);
    nc.RemoveRegister(NotificationKey::ViewAd, &f);
    EXPECT_EQ(f.lines(), (Lines{kNoNotice, kNoNotice, kNoRemove}));
    // Pins the literal to its UTF-8 bytes, so this file being read in another encoding fails here
    // and not in a puzzling log mismatch.
    EXPECT_EQ(kNoNotice, "\xE6\x8A\x9B\xE9\x80\x9A\xE7\x9F\xA5\xE6\x93\x8D\xE4\xBD\x9C\xEF\xBC\x9A"
                         "\xE6\xB2\xA1\xE6\x9C\x89\xE8\xBF\x99\xE4\xB8\xAA\xE9\x80\x9A\xE7\x9F\xA5");

    f.clear();
    { ViewAdProbe garage; }  // registers, then removes on leaving
    nc.Post(NotificationKey::ViewAd, true);
    nc.RemoveRegister(NotificationKey::ViewAd, &f);
    EXPECT_TRUE(f.lines().empty());
    EXPECT_TRUE(nc.hasName(NotificationKey::ViewAd));
    EXPECT_EQ(nc.handlerCount(NotificationKey::ViewAd), 0u);
}

// A target's address is its identity. Registering &targetA again replaces its handler, so the
// first never runs and the count is 2, not 3.
TEST(NotificationCenter, OneHandlerPerTargetTheNewestWins) {
    AdsFixture f;
    auto& nc = NotificationCenter::Default();
    int a = 0, b = 0, other = 0;
    // Left uninitialised because only the addresses are used, never the values.
    int targetA, targetB;
    nc.Register("N", &targetA, [&](const NotificationMessage&) { ++a; });
    nc.Register("N", &targetB, [&](const NotificationMessage&) { ++other; });
    nc.Register("N", &targetA, [&](const NotificationMessage& m) {
        ++b;
        EXPECT_EQ(m.message, "N");
        // This any_cast needs the exact type and throws on another, so the int has to arrive as an
        // int.
        EXPECT_EQ(std::any_cast<int>(m.objectInfo), 7);
    });
    nc.Post("N", 7);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(other, 1);
    EXPECT_EQ(nc.handlerCount("N"), 2u);
}

// Each call has one null argument and one good one, so the reported parameter name shows which
// check fired.
TEST(NotificationCenter, NullNameOrTargetIsRefusedByName) {
    AdsFixture f;
    auto& nc = NotificationCenter::Default();
    int t;
    try {
        // The cast gives the null a character pointer type, as a bare nullptr would leave the
        // parameter type open.
        nc.Register(static_cast<const char*>(nullptr), &t, [](const NotificationMessage&) {});
        ADD_FAILURE() << "null name accepted";
    } catch (const ArgumentNullError& e) {
        EXPECT_EQ(e.paramName, "name");
    }
    try {
        nc.Register("N", nullptr, [](const NotificationMessage&) {});
        ADD_FAILURE() << "null target accepted";
    } catch (const ArgumentNullError& e) {
        EXPECT_EQ(e.paramName, "target");
    }
    // A refused registration must not leave an empty entry behind. This holds only if no "N" from
    // another test is still on the bus.
    EXPECT_FALSE(nc.hasName("N"));
}

// Removal has to act on the post already under way, so a handler whose owner has just gone is not
// called. It also relies on the handlers running in registration order: with the second first, the
// count would be 1.
TEST(NotificationCenter, AHandlerRemovedDuringAPostIsNotCalled) {
    AdsFixture f;
    auto& nc = NotificationCenter::Default();
    int first, second;
    int calledSecond = 0;
    nc.Register("N", &first, [&](const NotificationMessage&) { nc.RemoveRegister("N", &second); });
    nc.Register("N", &second, [&](const NotificationMessage&) { ++calledSecond; });
    nc.Post("N");
    EXPECT_EQ(calledSecond, 0);
}

TEST(Bridge, OnThePhoneAndTheDesktopFreeCashShowsTheRewardedAdAndEveryOtherTypeAnInterstitial) {
    // The desktop is served like the phone unless "ads.desktop" is off.
    for (bool touch : {true, false}) {
        // Nothing is requested in these fixtures, so the "not ready" line tells which format was
        // chosen. Only 3 leads to the rewarded ad; 42 shows that unlisted numbers take the
        // interstitial path too.
        for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 42}) {
            AdsFixture f({.touch = touch});
            SDKVeltoCore::showInterstitialAD(type);
            EXPECT_EQ(f.lines(), Lines{type == 3 ? "Rewarded ad is not ready yet" : "Interstitial is not ready yet"})
                << type << " touch " << touch;
        }
        AdsFixture f({.touch = touch, .settings = {{"ads.desktop", "1"}, {"ads.test.rewardLabel", "100 cash"}}});
        // Both formats are loaded, so the overlay showing "rewarded" is a choice by type and not
        // the only ad available.
        f.ads().RequesAd(AdType::Interstitial);
        f.ads().RequesAd(AdType::RewardVideo);
        f.step(7);
        SDKVeltoCore::showInterstitialAD(SdkMonitorType::FreeCash);
        f.step();
        EXPECT_EQ(f.overlay()->showing, "rewarded") << touch;
        // One 0.1 s frame after the show call the text still says 2 s: the display must not drop
        // to 1 as soon as the countdown starts.
        EXPECT_EQ(f.overlay()->status, "100 cash in 2 s") << "the player is told what the game gives";
    }
}

// Two separate reasons silence the bridge: no touch with desktop ads off, or test mode, which wins
// even on a touch device with desktop ads on. Each call then leaves one error line with its
// argument, and the network is not touched.
TEST(Bridge, OffThePhoneWithDesktopAdsOffOrInTestModeItOnlyLogsErrors) {
    struct Case { bool touch; bool test; const char* desktop; };
    for (Case c : {Case{false, false, "0"}, Case{false, false, "false"}, Case{true, true, "1"},
                   Case{false, true, "1"}}) {
        AdsFixture f({.touch = c.touch, .settings = {{"ads.desktop", c.desktop}}});
        // A static flag shared by all callers, so it is assigned in every case, after the fixture
        // has been built.
        SDKVeltoCore::isTest = c.test;
        SDKVeltoCore::init();
        SDKVeltoCore::showInterstitialAD(7);
        SDKVeltoCore::showInterstitialAD(3);
        SDKVeltoCore::showBanaerAD(1);
        EXPECT_EQ(f.lines(eng::LogLevel::Error),
                  (Lines{"----init----", "showInterstitialAD:7", "showInterstitialAD:3", "showBanaerAD:1"}))
            << c.touch << c.test << c.desktop;
        // Four lines in total and four errors: nothing was logged at another level.
        EXPECT_EQ(f.lines().size(), 4u);
        EXPECT_TRUE(f.activity().empty());
    }
    // The last case above left test mode on, and in test mode the banner call would log. The empty
    // log therefore also shows that the change of fixture turned it off again.
    AdsFixture phone;
    SDKVeltoCore::showBanaerAD(1);
    phone.step(10);
    EXPECT_TRUE(phone.lines().empty()) << "the banner call never shows a banner";
    EXPECT_TRUE(phone.activity().empty());
}

// The setting is read while the engine starts, so the exception comes out of the fixture's
// constructor. An empty value is refused as well, not taken as off.
TEST(Bridge, ABadDesktopSettingStopsTheStartNamingIt) {
    for (const char* v : {"", "yes", "2"}) {
        try {
            AdsFixture f({.settings = {{"ads.desktop", v}}});
            ADD_FAILURE() << "accepted \"" << v << "\"";
        } catch (const eng::DataError& e) {
            EXPECT_NE(std::string(e.what()).find("ads.desktop"), std::string::npos) << e.what();
        }
    }
}

TEST(HostMessages, TheReceiverTurnsHostMessagesIntoNotifications) {
    AdsFixture f;
    ASSERT_TRUE(f.run().scene("Receiver A"));
    f.step();
    ViewAdProbe probe;
    std::string sdkPayload;
    int sdkCalls = 0;
    // The counter's address serves as the target. The handler holds references to locals, so it is
    // removed at the end of the test before they go.
    NotificationCenter::Default().Register(NotificationKey::SdkSuccess, &sdkCalls, [&](const NotificationMessage& m) {
        ++sdkCalls;
        sdkPayload = std::any_cast<std::string>(m.objectInfo);
    });

    struct Case { const char* op; const char* text; int calls; bool value; };
    // The counts are running totals. An empty text gives false and a non-empty one true, even the
    // word "false". The last three operations post no ViewAd, so count and value stay at 3 and
    // true.
    for (Case c : {Case{"ViewAdComplete", "", 1, false}, Case{"ViewAdComplete", "1", 2, true},
                   Case{"ViewAdComplete", "false", 3, true}, Case{"buySuccess", "x", 3, true},
                   Case{"buyFailed", "x", 3, true}, Case{"getCash", "x", 3, true}}) {
        int before = probe.calls;
        eng::postHostMessage(f.e(), "HostReceiver", c.op, c.text);
        EXPECT_EQ(probe.calls, before) << "delivered at the next input step";
        f.step();
        EXPECT_EQ(probe.calls, c.calls) << c.op << " " << c.text;
        EXPECT_EQ(probe.last, c.value) << c.op << " " << c.text;
    }
    eng::postHostMessage(f.e(), "HostReceiver", "sdkInit", "ignored");
    f.step();
    EXPECT_EQ(sdkCalls, 1);
    EXPECT_EQ(sdkPayload, "Success");
    EXPECT_TRUE(f.lines().empty());

    // The same operation goes to a missing object first: it is only logged, and the program keeps
    // running until the real receiver gets it.
    eng::postHostMessage(f.e(), "Nobody", "exitApp", "");
    f.step();
    EXPECT_FALSE(f.e().quitRequested());
    EXPECT_TRUE(f.e().log().contains("Host message exitApp to Nobody: no active object of that name"));
    eng::postHostMessage(f.e(), "HostReceiver", "exitApp", "");
    f.step();
    EXPECT_TRUE(f.e().quitRequested());
    NotificationCenter::Default().RemoveRegister(NotificationKey::SdkSuccess, &sdkCalls);
}

// The receiver outlives scene changes, so going back to a scene that brings its own would leave
// two, and each host message might be handled twice. The pointer comparison demands that the
// original is the one that stays.
TEST(HostMessages, ExactlyOneReceiverSurvivesSceneLoads) {
    AdsFixture f;
    ASSERT_TRUE(f.run().scene("Receiver A"));
    f.step();
    eng::GameObject* original = f.e().findWithTag(CallBack::kTag);
    ASSERT_NE(original, nullptr);
    EXPECT_TRUE(original->dontDestroyOnLoad);
    for (int load = 0; load < 2; ++load) {
        f.e().loadScene(load == 0 ? "Receiver B" : "Receiver A");
        f.step(3);
        auto receivers = f.e().findAllWithTag(CallBack::kTag);
        ASSERT_EQ(receivers.size(), 1u);
        EXPECT_EQ(receivers[0], original);
        // Finding the new scene's marker proves that the load took place; without it, an unchanged
        // receiver would prove nothing.
        EXPECT_NE(f.e().find(load == 0 ? "Marker B" : "Marker A"), nullptr);
    }
    // Host messages still reach it.
    ViewAdProbe probe;
    eng::postHostMessage(f.e(), "HostReceiver", "ViewAdComplete", "yes");
    f.step();
    EXPECT_EQ(probe.calls, 1);
    // The test ad overlay survives too.
    EXPECT_NE(f.overlay(), nullptr);
}

// With touch and desktop ads both off, the bridge only logs, which makes its two start calls
// visible as error lines, the init before the banner.
TEST(SdkInit, StartsTheBridgeAndAsksForTheBanner) {
    AdsFixture f({.touch = false, .settings = {{"ads.desktop", "0"}}});
    ASSERT_TRUE(f.run().scene("Receiver B"));
    f.step();
    EXPECT_EQ(f.lines(eng::LogLevel::Error), (Lines{"----init----", "showBanaerAD:1"}));
    f.e().find("Bridge Start")->sendMessage("ExitGame");
    EXPECT_TRUE(f.e().quitRequested());
}
