#pragma once
// One setting, "layout", picks the scene variants of the menu screens.
// Each layout is a set of settings "layout.<name>.<Scene Name>" = file; the
// chosen ones become the engine's per-scene keys "scene:<Scene Name>".
// Several layouts may be combined with commas; "career" is the default flow.
#include <string>

namespace eng { class Settings; }

namespace menus {

inline constexpr char kLayoutKey[] = "layout";
inline constexpr char kDefaultLayout[] = "career";

// Throws eng::DataError naming the setting when a layout is unknown.
void applySceneLayout(eng::Settings& settings);

}  // namespace menus
