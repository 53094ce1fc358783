/*
 * Reads the best result for the level once, in start(), and switches each star object on or off to
 * match.
 */
#include "menus/TileStars.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "level/BestStars.h"

void TileStars::reflect(eng::Reflector& r) {
    r.field("level", level);
    r.field("stars", stars);
}

void TileStars::start() {
    const int best = career::bestStars(engine().prefs(), level);
    // With a best of 2, stars 0 and 1 are shown and star 2 is hidden.
    for (size_t i = 0; i < stars.size(); ++i)
        if (eng::GameObject* s = stars[i].get()) s->setActive((int)i < best);
}
