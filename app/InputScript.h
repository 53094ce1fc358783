#pragma once
#include <string>
#include <vector>

#include "engine/core/Input.h"

namespace eng { class Engine; }

namespace hauler {

// One event of an --input script, applied at the start of its frame.
struct ScriptEvent {
    enum class Kind { Key, Mouse, Touch, Host } kind;
    long long frame = 0;
    int code = 0;        // key code, mouse button (-1: move only), touch id
    bool down = false;
    eng::Vec2 pos{0};
    eng::TouchPhase phase = eng::TouchPhase::Began;
    std::string object, operation, text;  // host messages
};

// Reads and checks a script; false with a message naming the file and event.
bool loadInputScript(const std::string& file, std::vector<ScriptEvent>& out, std::string& error);
// The same for script text; `file` names it in messages.
bool parseInputScript(const std::string& text, const std::string& file, std::vector<ScriptEvent>& out, std::string& error);
// Applies the events of `frame` starting at index `next`; returns the new index.
size_t applyInputScript(eng::Engine& e, const std::vector<ScriptEvent>& events, size_t next, long long frame);

}  // namespace hauler
