/*
 * Turns the comma-separated layout setting into per-scene file settings. For a layout "wide", an
 * entry "layout.wide.Main" is written as "scene:Main" with the same file.
 */
#include "menus/SceneLayout.h"

#include <sstream>
#include <vector>

#include "engine/core/Settings.h"
#include "engine/core/TypeRegistry.h"

namespace menus {

namespace {
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}
}  // namespace

void applySceneLayout(eng::Settings& settings) {
    const std::string value = settings.getString(kLayoutKey, kDefaultLayout);
    // Collected first and written after the loop, so an unknown name throws before any setting is
    // changed, and settings.all() is not modified while it is walked.
    std::vector<std::pair<std::string, std::string>> chosen;
    std::stringstream list(value);
    std::string name;
    while (std::getline(list, name, ',')) {
        name = trim(name);
        if (name.empty()) continue;
        // The closing dot keeps a layout "wide" from picking up the entries of "wider".
        const std::string prefix = std::string("layout.") + name + ".";
        // The default layout, or one with a bare "layout.<name>" setting, is valid even without
        // scene entries.
        bool known = name == kDefaultLayout || settings.has(std::string("layout.") + name);
        for (const auto& [key, file] : settings.all()) {
            if (key.rfind(prefix, 0) != 0) continue;
            known = true;
            chosen.emplace_back(key.substr(prefix.size()), file);
        }
        if (!known)
            throw eng::DataError("settings", kLayoutKey, kLayoutKey,
                                 "unknown layout \"" + name + "\" (no settings \"" + prefix + "<Scene Name>\")");
    }
    // Written in list order, so a later layout overrides an earlier one for the same scene.
    for (const auto& [sceneName, file] : chosen) settings.set("scene:" + sceneName, file);
}

}  // namespace menus
