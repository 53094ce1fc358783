#pragma once
// The best stars earned on each level, kept beside the run's "star" under a
// key of its own per level ("BestStars7"): a replay that earns fewer stars
// never lowers it.
#include <string>

namespace eng { class Prefs; }

namespace career {

std::string bestStarsKey(int level);
// Stores `stars` (0 to 3) for the level when it beats the best so far.
void recordBestStars(eng::Prefs& prefs, int level, int stars);
// 0 to 3; a damaged value reads as 0.
int bestStars(eng::Prefs& prefs, int level);

}  // namespace career
