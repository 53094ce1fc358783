#pragma once
// The game's store page, from the package identifier of the settings.
#include <string>

namespace eng { class Engine; class Settings; }

namespace menus {

constexpr const char* kStorePackageKey = "store.packageId";

// Opens "market://details?id=" followed by the package; without a package
// (a build that is in no store) nothing opens.
void openStorePage(eng::Engine& e);
// Start-up check: a package is up to 128 letters, digits, '_' and '.';
// anything else would change what the link opens. Throws DataError.
void checkStorePackage(const eng::Settings& s);

}  // namespace menus
