#pragma once
// The engine the advertising classes serve: they are process-wide, the log
// and the platform belong to the engine attached at start-up.
#include <string>

#include "engine/ads/AdRuntime.h"
#include "engine/core/Engine.h"

namespace adshost {
inline eng::Engine* engine() { return eng::ads::attachedEngine(); }
inline void info(const std::string& line) {
    if (auto* e = engine()) e->log().info(line);
}
inline void error(const std::string& line) {
    if (auto* e = engine()) e->log().error(line);
}
}  // namespace adshost
