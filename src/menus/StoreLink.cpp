/*
 * Builds the store link from the package setting, and checks that setting's length and characters
 * separately.
 */
#include "menus/StoreLink.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Engine.h"
#include "engine/core/Settings.h"
#include "engine/core/TypeRegistry.h"

namespace menus {

void openStorePage(eng::Engine& e) {
    const std::string p = e.settings().getString(kStorePackageKey);
    if (!p.empty()) e.platform().openLink("market://details?id=" + p);
}

void checkStorePackage(const eng::Settings& s) {
    const std::string p = s.getString(kStorePackageKey);
    // An empty package passes, as all_of is true for an empty range. The unsigned char matters
    // because isalnum is undefined for negative values.
    const bool ok = p.size() <= 128 && std::all_of(p.begin(), p.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '.';
    });
    if (!ok)
        throw eng::DataError("settings", "", kStorePackageKey,
                             "expects a package name like com.example.game, got \"" + p + "\"");
}

}  // namespace menus
