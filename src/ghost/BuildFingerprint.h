#pragma once
// What decides whether a recording still replays the same: the game's own
// binary and the data it plays (scenes and settings). Any change gives a
// different fingerprint; a recording made under another one is checked by
// replaying it before it is trusted.
#include <string>

namespace hauler {

// Hex digest of the running binary and of <assets>/scenes/* and
// <assets>/settings.json. Computed once per asset root and kept.
std::string buildFingerprint(const std::string& assetRoot);

}  // namespace hauler
