#pragma once
// Where each level is set: free mode (0) and the twenty career levels. The
// level generator gives each its light by this list; the sprite generator
// writes the name on the level's banner.
namespace hauler_tools {

inline constexpr const char* kLevelPlaces[21] = {
    "Open City",        "Downtown",          "Old Town",        "Harbour",          "Industrial Estate",
    "Suburbs",          "Night Run",         "Ring Road",       "Market Quarter",   "Docks",
    "Riverside",        "Business District", "Old Town Dawn",   "Rail Yards",       "Hillside",
    "Midtown Twilight", "Warehouses",        "Canal Street",    "Ring Road Night",  "Harbour Storm",
    "Downtown Midnight"};

}  // namespace hauler_tools
