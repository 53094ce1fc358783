// The truck garage on its real scene: purchases, browsing and the daily free cash.
#include <gtest/gtest.h>

#include <any>

#include "ads/NotificationCenter.h"
#include "engine/core/Components.h"
#include "garage/TruckSelectionScript.h"
#include "tests/menus/MenuFixture.h"

using menutest::MenuRun;

namespace {
// Cash is stored under TotalEarning, and the pairs in more are appended after it, so a test can
// preset further saved integers such as the daily ad count.
menutest::Options garage(int cash, std::vector<std::pair<std::string, int>> more = {}) {
    menutest::Options o;
    o.prefInts = {{"TotalEarning", cash}};
    for (auto& p : more) o.prefInts.push_back(p);
    return o;
}
TruckSelectionScript* script(MenuRun& m) { return m.component<TruckSelectionScript>("Garage"); }
std::string uiText(MenuRun& m, const std::string& path) {
    auto* t = m.component<eng::UIText>(path);
    return t ? t->text : "<none>";
}
// Centre of a canvas element in pointer coordinates.
eng::Vec2 uiCentre(MenuRun& m, const std::string& path) {
    auto* r = m.component<eng::UIRect>(path);
    // The failure is recorded with the path, but the test runs on, and a click that follows lands
    // at 0, 0.
    if (!r) {
        ADD_FAILURE() << path;
        return {0, 0};
    }
    eng::Rect s = r->screenRect();
    return {s.x + s.width / 2, s.y + s.height / 2};
}
void clickUi(MenuRun& m, const std::string& path) { m.clickAt(uiCentre(m, path)); }
// Also false when the object has no Animation, so an expectation of false does not prove that the
// path is right.
bool animPlaying(MenuRun& m, const std::string& path, const char* clip) {
    auto* a = m.component<eng::Animation>(path);
    return a && a->isPlaying(clip);
}
}  // namespace

// The first opening has to write its own starting values: truck 1 owned, no ads watched, and
// ResetViewAd set to the current day of the month.
TEST(TruckGarage, FirstStartOwnsTruckOneAndResetsTheDailyCount) {
    MenuRun m;
    m.open("Truck Selection");
    EXPECT_EQ(m.pref("Truck1"), 1);
    EXPECT_EQ(m.pref("ViewAd"), 0);
    EXPECT_EQ(m.pref("ResetViewAd"), 23);
    EXPECT_EQ(uiText(m, "Canvas/Free Cash Count"), "Free 100 Cash:0/3");
    EXPECT_EQ(uiText(m, "Canvas/Cash"), " $ 0");
    EXPECT_EQ(m.countLog("showInterstitialAD:7"), 1);
    EXPECT_FALSE(m.active("Menu/Locked"));
    EXPECT_FALSE(script(m)->isLocked());
}

// The price is 300, so this is the boundary where cash equals price: the purchase must go through
// and leave 0.
TEST(TruckGarage, ExactCashBuysTheTruckAndLeavesNothing) {
    MenuRun m(garage(300));
    m.open("Truck Selection");
    clickUi(m, "Canvas/Right Button");
    // selectedBus counts from 0 while truck names and saved keys count from 1, so index 1 is
    // "Truck 2", owned under "Truck2", and is saved as 2 in "Truck" when chosen.
    EXPECT_EQ(script(m)->selectedBus, 1);
    EXPECT_TRUE(m.active("Truck 2"));
    EXPECT_FALSE(m.active("Truck 1"));
    EXPECT_TRUE(m.active("Menu/Locked"));
    clickUi(m, "Canvas/Select Button");
    EXPECT_TRUE(animPlaying(m, "Menu Screen/Unlock Dialog", "Dialog up"));
    // Gives the "Dialog up" clip time to end; the dialog rests at y 0 when open and at y -8 when
    // closed.
    m.seconds(0.6);
    EXPECT_NEAR(m.object("Menu Screen/Unlock Dialog")->transform()->position().y, 0.0f, 1e-4);

    m.click("Menu Screen/Unlock Dialog/Yes Button");
    EXPECT_EQ(m.pref("TotalEarning"), 0);
    EXPECT_EQ(m.pref("Truck2"), 1);
    // Cash and ownership are already saved when the click returns, but the lock sign is checked
    // only after another frame.
    m.step();
    EXPECT_FALSE(m.active("Menu/Locked"));
    m.seconds(1.1);
    EXPECT_NEAR(m.object("Menu Screen/Unlock Dialog")->transform()->position().y, -8.0f, 1e-4);

    // The same button that raised the dialog now finds the truck owned, so it stores the choice
    // and moves on to the level selection.
    clickUi(m, "Canvas/Select Button");
    EXPECT_EQ(m.pref("Truck"), 2);
    EXPECT_EQ(m.e().sceneName(), "Level Selection");
}

// With 299 against a price of 300, the select button must raise the cash dialog instead of the
// unlock one, and closing it must leave cash, ownership and scene as they were.
TEST(TruckGarage, OneShortRaisesTheNotEnoughCashDialog) {
    MenuRun m(garage(299));
    m.open("Truck Selection");
    clickUi(m, "Canvas/Right Button");
    clickUi(m, "Canvas/Select Button");
    EXPECT_TRUE(animPlaying(m, "Menu Screen/Cash Dialog", "Dialog up"));
    EXPECT_FALSE(animPlaying(m, "Menu Screen/Unlock Dialog", "Dialog up"));
    // Each line is expected exactly once, so a single press must not run the dialog check twice.
    for (const char* line : {"showDialogs", "showDialogs selectedBus:1", "showDialogs TotalEarning:299",
                             "showDialogs Truck2Price:300", "showDialogs Truck2:0"})
        EXPECT_EQ(m.countLog(line), 1) << line;
    m.seconds(0.6);
    m.click("Menu Screen/Cash Dialog/OK Button");
    EXPECT_TRUE(animPlaying(m, "Menu Screen/Cash Dialog", "Dialog down"));
    m.seconds(1.1);
    EXPECT_NEAR(m.object("Menu Screen/Cash Dialog")->transform()->position().y, -8.0f, 1e-4);
    EXPECT_EQ(m.pref("TotalEarning"), 299);
    EXPECT_EQ(m.pref("Truck2"), 0);
    EXPECT_EQ(m.e().sceneName(), "Truck Selection");
}

TEST(TruckGarage, ArrowsHideAtTheEndsOfTheList) {
    MenuRun m;
    m.open("Truck Selection");
    EXPECT_FALSE(m.active("Canvas/Left Button"));
    EXPECT_TRUE(m.active("Canvas/Right Button"));
    clickUi(m, "Canvas/Right Button");
    EXPECT_TRUE(m.active("Canvas/Left Button"));
    EXPECT_TRUE(m.active("Canvas/Right Button"));
    // One click has already led to index 1; four more reach 5, the last of the six trucks, where
    // the right arrow goes.
    for (int i = 0; i < 4; ++i) clickUi(m, "Canvas/Right Button");
    EXPECT_EQ(script(m)->selectedBus, 5);
    EXPECT_TRUE(m.active("Truck 6"));
    EXPECT_TRUE(m.active("Canvas/Left Button"));
    EXPECT_FALSE(m.active("Canvas/Right Button"));
}

TEST(TruckGarage, ArrowRuleTable) {
    MenuRun m;
    m.open("Truck Selection");
    struct Case { int n, min, max; bool left, right; };
    // In the last case n equals both min and max. The rule for the upper end wins: left is shown
    // and right is hidden, even though nothing lies to the left.
    for (const Case c : {Case{0, 0, 5, false, true}, Case{3, 0, 5, true, true}, Case{5, 0, 5, true, false},
                         Case{0, 0, 0, true, false}}) {
        // Called directly with its own range, so the table does not depend on which truck is on
        // show.
        script(m)->setLeftRightButtons(c.n, c.min, c.max);
        EXPECT_EQ(m.object("Canvas/Left Button")->activeSelf(), c.left) << c.n << " " << c.max;
        EXPECT_EQ(m.object("Canvas/Right Button")->activeSelf(), c.right) << c.n << " " << c.max;
    }
}

TEST(TruckGarage, ThreeRewardedAdsADayEachCreditAHundred) {
    MenuRun m(garage(0));
    m.open("Truck Selection");
    auto* s = script(m);
    auto* btn = m.component<eng::UIButton>("Menu Screen/Free Cash Dialog/Watch Button");
    ASSERT_NE(btn, nullptr);
    for (int i = 1; i <= 3; ++i) {
        btn->click();
        EXPECT_TRUE(s->isViewAd());
        // Posting the notification plays the part of the ad ending. The click sets isViewAd, and
        // the post clears it, raises the count and pays 100 at once, with no frame in between:
        // after the second ad the count is 2 and the cash 200.
        NotificationCenter::Default().Post("ViewAd", std::any(true));
        EXPECT_FALSE(s->isViewAd());
        EXPECT_EQ(m.pref("ViewAd"), i);
        EXPECT_EQ(m.pref("TotalEarning"), 100 * i);
    }
    EXPECT_EQ(uiText(m, "Canvas/Free Cash Count"), "Free 100 Cash:3/3");
    EXPECT_EQ(m.countLog("showInterstitialAD:3"), 3);
    // The fourth asks for nothing and earns nothing.
    btn->click();
    // With the count at 3 the click leaves the flag unset, so the notification that follows finds
    // no ad pending and the cash stays at 300.
    EXPECT_FALSE(s->isViewAd());
    NotificationCenter::Default().Post("ViewAd", std::any(true));
    EXPECT_EQ(m.countLog("showInterstitialAD:3"), 3);
    EXPECT_EQ(m.pref("TotalEarning"), 300);
}

// A credit needs both an ad started from this dialog and a notification carrying true; each half
// is tried without the other.
TEST(TruckGarage, OnlyAWatchedAdStartedHereCredits) {
    MenuRun m(garage(0));
    m.open("Truck Selection");
    auto* s = script(m);
    NotificationCenter::Default().Post("ViewAd", std::any(true));  // nobody asked for it
    EXPECT_EQ(m.pref("TotalEarning"), 0);
    m.component<eng::UIButton>("Menu Screen/Free Cash Dialog/Watch Button")->click();
    // A false payload still clears the pending flag, but neither the cash nor the daily count
    // moves, so an ad closed early does not use up one of the three.
    NotificationCenter::Default().Post("ViewAd", std::any(false));  // closed early
    EXPECT_FALSE(s->isViewAd());
    EXPECT_EQ(m.pref("TotalEarning"), 0);
    EXPECT_EQ(m.pref("ViewAd"), 0);
    // Once the garage is gone, a late notification reaches nothing.
    m.e().loadSceneNow("Main Menu");
    m.step();
    NotificationCenter::Default().Post("ViewAd", std::any(true));
    EXPECT_EQ(m.pref("TotalEarning"), 0);
}

TEST(TruckGarage, TheFreeCashDialogOpensWatchesAndCloses) {
    MenuRun m(garage(0));
    m.open("Truck Selection");
    EXPECT_FALSE(m.active("Menu Screen/Free Cash Dialog"));
    m.click("Menu/Free Cash Button");
    EXPECT_TRUE(m.active("Menu Screen/Free Cash Dialog"));
    m.click("Menu Screen/Free Cash Dialog/Close Button");
    EXPECT_FALSE(m.active("Menu Screen/Free Cash Dialog"));
    m.click("Menu/Free Cash Button");
    // Watching closes the dialog by itself and leaves the ad pending; no notification is posted
    // here, so nothing is credited.
    m.click("Menu Screen/Free Cash Dialog/Watch Button");
    EXPECT_FALSE(m.active("Menu Screen/Free Cash Dialog"));
    EXPECT_TRUE(script(m)->isViewAd());
    EXPECT_EQ(m.countLog("showInterstitialAD:3"), 1);
}

TEST(TruckGarage, TheDailyCountResetsOnlyOnAnotherDayOfTheMonth) {
    struct Case { const char* now; int storedDay; int want; };
    // Only the day number is compared. On the 23rd with 23 stored the count stays 2, on the 24th
    // it drops to 0, and on the 23rd of the next month it stays 2 again.
    for (const Case c : {Case{"2026-12-23T10:00:00", 23, 2}, Case{"2026-12-24T08:00:00", 23, 0},
                         Case{"2027-01-23T08:00:00", 23, 2}}) {
        // Each case starts a fresh run, since the count is settled while the garage opens, from
        // the saved day and the clock given in now.
        menutest::Options o = garage(0, {{"ViewAd", 2}, {"ResetViewAd", c.storedDay}});
        o.now = c.now;
        MenuRun m(o);
        m.open("Truck Selection");
        EXPECT_EQ(m.pref("ViewAd"), c.want) << c.now;
        EXPECT_EQ(uiText(m, "Canvas/Free Cash Count"), "Free 100 Cash:" + std::to_string(c.want) + "/3") << c.now;
    }
}
