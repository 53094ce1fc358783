#pragma once
// One input through one reader, the way the game uses it. A refusal (a data
// error, a false with a reason) is the expected answer to bad input; a crash,
// a leak or a sanitizer report is a find.
#include <string>

namespace fuzz {

// A scene file, then the same text as an object template.
void scene(const std::string& text);
// The settings file, then every key read as each type.
void settings(const std::string& text);
// An --input script, applied to a small headless scene for its first frames.
void inputScript(const std::string& text);

}  // namespace fuzz
