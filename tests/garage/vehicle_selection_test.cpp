// The two other garage layouts and the free-cash dialog with a waiting period.
#include <gtest/gtest.h>

#include "engine/core/Components.h"
#include "garage/FreeCashScript.h"
#include "garage/VehicleSelection.h"
#include "garage/VehicleSelectionController.h"
#include "tests/menus/MenuFixture.h"

using menutest::MenuRun;

namespace {
// Drives two garage scenes and the free-cash dialog and checks what they leave behind. A test
// builds a MenuRun from a layout name and starting prefs, opens "Truck Selection", then clicks
// buttons or sends messages and reads back prefs, active objects, log lines and the scene name.
// Prefs have to be given up front, because the scenes read them when they open. The free-cash
// tests load a small scene of their own instead, call the script's methods directly and move the
// clock by hand.
menutest::Options layout(const char* name, std::vector<std::pair<std::string, int>> prefs = {}) {
    menutest::Options o;
    o.settings = {{"layout", name}};
    o.prefInts = std::move(prefs);
    return o;
}
}  // namespace

// The pref "Level" decides where Select leads: 0 goes straight into Level0, while 5 goes to the
// level list.
TEST(VehicleSelection, SelectGoesToFreeModeOrLevelSelection) {
    struct Case { int level; const char* scene; };
    for (const Case c : {Case{0, "Level0"}, Case{5, "Level Selection"}}) {
        MenuRun m(layout("vehicle-selection", {{"Level", c.level}}));
        m.open("Truck Selection");
        m.click("Menu/Right Button");
        m.click("Menu/Right Button");
        // selectedBus counts from 0, but the objects and the stored pref count from 1: two steps
        // right give index 2, "Truck 3" and a stored 3.
        EXPECT_EQ(m.component<VehicleSelection>("Vehicle Selection")->selectedBus, 2);
        EXPECT_TRUE(m.active("Truck 3"));
        m.click("Menu/Select Button");
        EXPECT_EQ(m.pref("Truck"), 3);
        EXPECT_TRUE(m.reached(c.scene)) << c.level;
    }
}

TEST(VehicleSelection, BackAndTheBackKeyLeadToModeSelection) {
    {
        MenuRun m(layout("vehicle-selection"));
        m.open("Truck Selection");
        EXPECT_FALSE(m.active("Menu/Left Button"));
        // A release that hits no button does nothing.
        m.clickAt({640, 500});
        EXPECT_EQ(m.e().sceneName(), "Truck Selection");
        m.key(eng::key::Escape);
        EXPECT_EQ(m.e().sceneName(), "Mode Selection");
    }
    // A second run is needed because the Escape key has already left the garage in the first.
    MenuRun m(layout("vehicle-selection"));
    m.open("Truck Selection");
    m.click("Menu/Back Button");
    EXPECT_EQ(m.e().sceneName(), "Mode Selection");
}

namespace {
VehicleSelectionController* controller(MenuRun& m) {
    return m.component<VehicleSelectionController>("Vehicle Selection Controller");
}
// Calls the controller by message name, then runs one frame so that the results can be read. The
// names must be kept letter for letter, capitals included.
void send(MenuRun& m, const char* message) {
    m.object("Vehicle Selection Controller")->sendMessage(message);
    m.step();
}
std::string uiText(MenuRun& m) { return m.component<eng::UIText>("Canvas/Cash")->text; }
// A dialog counts as up only while it is active and its animator has not been told to go down.
// Checking the active flag alone is not enough, since closing is signalled through "IsDialogDown".
bool dialogUp(MenuRun& m, const char* path) {
    auto* a = m.component<eng::Animator>(path);
    return a && m.active(path) && !a->getBool("IsDialogDown");
}
}  // namespace

// Cash equal to the price is enough: 600 - 600 leaves 0, and the purchase is recorded as
// "Vehicle3" = 1. The first vehicle is owned from the start, without any pref being given.
TEST(VehicleSelectionController, ExactCashOfVehicleThreeBuysIt) {
    MenuRun m(layout("vehicle-controller", {{"TotalEarning", 600}}));
    m.open("Truck Selection");
    EXPECT_EQ(m.pref("Vehicle1"), 1);
    send(m, "RightButton");
    send(m, "RightButton");
    EXPECT_TRUE(controller(m)->isLocked());
    EXPECT_TRUE(m.active("Canvas/Locked"));
    send(m, "SelectBUtton");
    // The log line tells which branch of the selection ran.
    EXPECT_EQ(m.countLog("Condition 2"), 1);
    EXPECT_TRUE(dialogUp(m, "Canvas/Unlock Dialog"));
    send(m, "UnLockedDialogYesButton");
    EXPECT_EQ(m.pref("TotalEarning"), 0);
    EXPECT_EQ(m.pref("Vehicle3"), 1);
    EXPECT_TRUE(m.component<eng::Animator>("Canvas/Unlock Dialog")->getBool("IsDialogDown"));
    EXPECT_FALSE(m.active("Canvas/Locked"));
    EXPECT_EQ(uiText(m), " $ 0");
}

// 299 does not pay for the second vehicle, so only the cash dialog may rise, and closing it must
// leave the balance alone.
TEST(VehicleSelectionController, TooLittleCashRaisesTheOtherDialog) {
    MenuRun m(layout("vehicle-controller", {{"TotalEarning", 299}}));
    m.open("Truck Selection");
    send(m, "RightButton");
    send(m, "SelectBUtton");
    EXPECT_EQ(m.countLog("else"), 1);
    EXPECT_TRUE(dialogUp(m, "Canvas/Cash Dialog"));
    EXPECT_FALSE(m.active("Canvas/Unlock Dialog"));
    send(m, "InSufcientCashDialogOkButton");
    EXPECT_TRUE(m.component<eng::Animator>("Canvas/Cash Dialog")->getBool("IsDialogDown"));
    EXPECT_EQ(m.pref("TotalEarning"), 299);
}

TEST(VehicleSelectionController, SelectOnAnOwnedVehicleStoresItAndLoads) {
    MenuRun m(layout("vehicle-controller", {{"Vehicle2", 1}}));
    m.open("Truck Selection");
    send(m, "RightButton");
    // Sent without send(), whose extra frame would already have changed the scene: the loading
    // panel has to be seen before the next step.
    m.object("Vehicle Selection Controller")->sendMessage("SelectBUtton");
    EXPECT_EQ(m.pref("Vehicle"), 2);
    EXPECT_EQ(m.countLog("Vehicle = 2"), 1);
    EXPECT_TRUE(m.active("Canvas/Loading"));
    m.step();
    EXPECT_EQ(m.e().sceneName(), "Level Selection");
}

// ---- FreeCashScript on a small scene ----
namespace {
// The script's fields refer to the other objects by "id", not by "name". The offer starts visible
// and the dialog hidden.
const char* kFreeCash = R"({"objects": [
  {"name": "Offer", "id": "offer"},
  {"name": "Dialog", "id": "dialog", "active": false},
  {"name": "Remaining", "id": "remaining", "components": [{"type": "UIText"}]},
  {"name": "Free Cash", "components": [{"type": "FreeCashScript", "FreeCashDialog": "dialog",
     "FreeCashButton": "offer", "RemainingTime": "remaining"}]}
]})";
// Starts with 40 in cash. The scene is loaded and stepped once before the script is looked up; s
// is borrowed from that scene and not owned here.
struct FreeCashRun {
    MenuRun m{menutest::Options{.prefInts = {{"TotalEarning", 40}}}};
    FreeCashScript* s = nullptr;
    FreeCashRun() {
        m.run().load(kFreeCash);
        m.step();
        s = m.component<FreeCashScript>("Free Cash");
    }
    std::string remaining() { return m.component<eng::UIText>("Remaining")->text; }
    // Moves the clock without running a frame, so the remaining time changes only when a test
    // calls calculateTime itself.
    void after(double seconds) { m.e().clock().advance(seconds); }
};
}  // namespace

// 40 + 100 gives 140. Opening the dialog again and closing it with the cross must pay nothing.
TEST(FreeCashScript, WatchNowCreditsAHundredAtOnceAndClosesTheDialog) {
    FreeCashRun f;
    f.s->showDialogButton();
    EXPECT_TRUE(f.m.active("Dialog"));
    f.s->WatchNowButton();
    EXPECT_FALSE(f.m.active("Dialog"));
    EXPECT_EQ(f.m.pref("TotalEarning"), 140);
    f.s->showDialogButton();
    f.s->crossButton();
    EXPECT_FALSE(f.m.active("Dialog"));
    EXPECT_EQ(f.m.pref("TotalEarning"), 140);
}

TEST(FreeCashScript, TheWaitingPeriodMustBeExceeded) {
    FreeCashRun f;
    // Before any start the period is long over.
    f.s->calculateTime();
    EXPECT_TRUE(f.m.active("Offer"));
    f.s->StartTimer();
    EXPECT_FALSE(f.m.active("Offer"));
    // The start is kept in the pref "Time" as decimal text, and startCode gives the same number
    // back.
    EXPECT_EQ(std::to_string(f.s->startCode()), f.m.e().prefs().getString("Time"));

    // Of 180 seconds 60.5 have passed, which leaves 119.5; the text cuts the fraction off and
    // shows 1:59, while the log keeps it.
    f.after(60.5);
    f.s->calculateTime();
    EXPECT_EQ(f.remaining(), "Remaing Time For Free cash 00:01:59");
    EXPECT_EQ(f.m.countLog("Time Diffeence00:01:00.5000000"), 1);
    f.after(119.5);  // exactly three minutes
    f.s->calculateTime();
    EXPECT_FALSE(f.m.active("Offer"));
    EXPECT_EQ(f.remaining(), "Remaing Time For Free cash 00:00:00");

    // Now 180.5 seconds have passed, so the offer returns and the text is cleared.
    f.after(0.5);
    f.s->calculateTime();
    EXPECT_TRUE(f.m.active("Offer"));
    EXPECT_EQ(f.remaining(), "");
    const std::string first = f.m.e().prefs().getString("Time");
    // A further call with the offer up stores a new start, yet the offer must stay visible.
    f.after(1.0);
    f.s->calculateTime();
    EXPECT_TRUE(f.m.active("Offer"));
    EXPECT_NE(f.m.e().prefs().getString("Time"), first);
}
