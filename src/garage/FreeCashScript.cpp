/*
 * Runs a free-cash offer whose dialog, payout and waiting period are driven by named messages.
 * StartTimer hides the offer button and keeps the start time in temp. calculateTime measures from
 * temp, so the countdown text moves only when that message arrives, and the button returns once
 * the wait has passed.
 */
#include "garage/FreeCashScript.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"

FreeCashScript::FreeCashScript() {
    onMessage("showDialogButton", [this] { showDialogButton(); });
    onMessage("crossButton", [this] { crossButton(); });
    onMessage("WatchNowButton", [this] { WatchNowButton(); });
    onMessage("showAd", [this] { showAd(); });
    onMessage("StartTimer", [this] { StartTimer(); });
    onMessage("calculateTime", [this] { calculateTime(); });
}

void FreeCashScript::reflect(eng::Reflector& r) {
    r.field("FreeCashDialog", FreeCashDialog);
    r.field("FreeCashButton", FreeCashButton);
    r.field("RemainingTime", RemainingTime);
}

void FreeCashScript::showDialogButton() {
    if (FreeCashDialog) FreeCashDialog->setActive(true);
}

void FreeCashScript::crossButton() {
    if (FreeCashDialog) FreeCashDialog->setActive(false);
}

void FreeCashScript::WatchNowButton() {
    if (FreeCashDialog) FreeCashDialog->setActive(false);
    showAd();
}

// Credits the stored total directly: 250 becomes 350.
void FreeCashScript::showAd() {
    auto& prefs = engine().prefs();
    prefs.setInt(game::pref::TotalEarning, prefs.getInt(game::pref::TotalEarning) + kFreeCash);
}

void FreeCashScript::StartTimer() {
    auto& e = engine();
    if (FreeCashButton) FreeCashButton->setActive(false);
    oldTime = e.clock().nowTicks();
    e.prefs().setString(game::pref::Time, std::to_string(oldTime));
    // Read back what was just written; it always parses.
    try {
        temp = std::stoll(e.prefs().getString(game::pref::Time));
    } catch (const std::exception&) {
        temp = 0;
    }
}

void FreeCashScript::calculateTime() {
    auto& e = engine();
    // temp is 0 until StartTimer has run on this object, so an earlier call sees a huge difference
    // and shows the button at once.
    oldTime = temp;
    currentTime = e.clock().nowTicks();
    diffenrce = currentTime - oldTime;
    e.log().info("Time Diffeence" + eng::formatTimeSpan(diffenrce));
    // The bound is inclusive, so at exactly three minutes the offer still waits with zero left.
    if (diffenrce <= kWaitTicks) {
        std::string left = eng::formatTimeSpan(kWaitTicks - diffenrce);
        if (RemainingTime) RemainingTime->text = "Remaing Time For Free cash " + left.substr(0, 8);
        return;
    }
    if (FreeCashButton) FreeCashButton->setActive(true);
    if (RemainingTime) RemainingTime->text = "";
    // temp stays unchanged, so later calls keep the button shown until StartTimer runs again.
    e.prefs().setString(game::pref::Time, std::to_string(e.clock().nowTicks()));
}
