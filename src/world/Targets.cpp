/*
 * Tracks the current checkpoint: start() picks the first, and nexttarget(), called directly or by
 * message, picks by count.
 */
#include "world/Targets.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

using namespace eng;

Targets::Targets() { onMessage("nexttarget", [this] { nexttarget(); }); }

void Targets::reflect(Reflector& r) {
    r.field("targets", targets);
    r.field("currentTarget", currentTarget);
    r.field("count", count);
}

void Targets::start() {
    if (!targets.empty()) currentTarget = targets.front();
}

void Targets::nexttarget() {
    engine().log().info("count =  " + std::to_string(count));
    // The count before the increment selects: with three targets, 0 to 2 pick that entry, while 3
    // or a negative count picks the last.
    const int k = count;
    count = k + 1;
    if (targets.empty()) return;
    currentTarget = k >= 0 && k < (int)targets.size() ? targets[(size_t)k] : targets.back();
}
