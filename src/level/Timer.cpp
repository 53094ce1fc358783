/*
 * Counts a stored number down by one per delay and stops once triger is set. Only start() clears
 * triger here, reloading the stored remainder.
 */
#include "level/Timer.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/core/Value.h"
#include "game/GameKeys.h"

using namespace eng;

Timer::Timer() { onMessage("showCounter", [this] { showCounter(); }); }

void Timer::reflect(Reflector& r) {
    r.field("remaningTime", remaningTime);
    r.field("trigerTimer", trigerTimer);
    r.field("triger", triger);
    r.field("delay", delay);
    r.field("nextUsage", nextUsage);
}

void Timer::start() {
    triger = false;
    delay = 1;
    trigerTimer = 70;
    remaningTime = engine().prefs().getFloat(game::pref::RemaningTime);
}

void Timer::update() {
    if (remaningTime <= 0) {
        triger = true;
        remaningTime = trigerTimer;
    }
    const float now = (float)engine().time().time;
    if (now > nextUsage && !triger) {
        remaningTime -= 1;
        // The next step is timed from now, so missed seconds are not made up: after a 5 second gap
        // the count drops by 1, not 5.
        nextUsage = now + delay;
        engine().prefs().setFloat(game::pref::RemaningTime, remaningTime);
    }
}

void Timer::showCounter() { engine().log().info("Current Timer = " + formatFloat(nextUsage)); }
