/*
 * Writes a star count only when it beats the stored one, where a damaged 7 reads as 0 and so gives
 * way to any result from 1 to 3.
 */
#include "level/BestStars.h"

#include "engine/core/Prefs.h"

namespace career {

std::string bestStarsKey(int level) { return "BestStars" + std::to_string(level); }

int bestStars(eng::Prefs& prefs, int level) {
    const int v = prefs.getInt(bestStarsKey(level));
    return v >= 0 && v <= 3 ? v : 0;
}

void recordBestStars(eng::Prefs& prefs, int level, int stars) {
    if (stars < 1 || stars > 3 || level < 0 || level > 20) return;
    if (stars > bestStars(prefs, level)) prefs.setInt(bestStarsKey(level), stars);
}

}  // namespace career
