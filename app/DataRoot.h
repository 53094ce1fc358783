#pragma once
// Where the game's data (scenes, art, sound, fonts, settings) is at run time:
// next to the binary in a build tree, in share/hauler beside bin/ once
// installed. Relative to the binary, so a moved or unpacked install works too.
#include <string>

namespace hauler {

// The directory of the running binary (from /proc/self/exe, else argv[0]).
std::string executableDir(const char* argv0);

// The first of <exeDir>/assets and <exeDir>/<installed relative path> that
// holds settings.json; the first candidate when neither does (the start then
// fails naming it).
std::string findDataRoot(const std::string& exeDir);

}  // namespace hauler
