/*
 * Turns a JSON list of timed input events into a vector sorted by frame, then feeds it to the
 * engine as frames go by. Loading from a file only adds the reading; the checks sit in the text
 * parser, so both ways in give the same messages. The sort at the end of parsing is what playback
 * depends on: it walks forward from an index the caller keeps and stops at the first event of a
 * later frame. Called before each engine frame with the index it last returned, it plays an event
 * once.
 */
#include "InputScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/ads/AdRuntime.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonRead.h"

namespace hauler {

using json = nlohmann::json;

bool loadInputScript(const std::string& file, std::vector<ScriptEvent>& out, std::string& error) {
    std::ifstream f(file);
    if (!f) {
        error = file + ": cannot read the input script";
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return parseInputScript(ss.str(), file, out, error);
}

// Appends to out without clearing it. On false, out still holds the events read before the bad
// one, so use it only after true.
bool parseInputScript(const std::string& text, const std::string& file, std::vector<ScriptEvent>& out, std::string& error) {
    json doc;
    std::string why;
    if (!eng::parseJson(text, doc, why)) {
        error = file + ": " + why;
        return false;
    }
    if (!doc.is_array()) {
        error = file + ": expected a list of events";
        return false;
    }
    for (size_t i = 0; i < doc.size(); ++i) {
        const json& ev = doc[i];
        std::string where = file + ": event " + std::to_string(i);
        // Returns false so that a check can set the message and leave the parser in one statement.
        auto fail = [&](const std::string& field, const std::string& why) {
            error = where + ": field \"" + field + "\": " + why;
            return false;
        };
        if (!ev.is_object()) return fail("", "expected an object");
        // The contains() test has to come first: ev is const, and operator[] on a const object
        // needs the key to exist.
        if (!ev.contains("frame") || !ev["frame"].is_number_integer() || ev["frame"].get<long long>() < 1)
            return fail("frame", "expected a frame number from 1");
        ScriptEvent s{};
        s.frame = ev["frame"].get<long long>();
        // Writes s.pos only when both numbers convert; a missing key and a malformed pair both
        // give false.
        auto pos = [&](const char* key) -> bool {
            if (!ev.contains(key)) return false;
            const json& p = ev[key];
            float x, y;
            if (!p.is_array() || p.size() != 2 || !eng::dataFloat(p[0], x) || !eng::dataFloat(p[1], y)) return false;
            s.pos = {x, y};
            return true;
        };
        // The kinds are tried in the order key, mouse, touch, host, and the first one present
        // decides; an event with both "key" and "mouse" is a key event.
        if (ev.contains("key")) {
            if (!ev["key"].is_string() || eng::keyCode(ev["key"].get<std::string>()) < 0) return fail("key", "unknown key name");
            if (!ev.contains("down") || !ev["down"].is_boolean()) return fail("down", "expected true or false");
            s.kind = ScriptEvent::Kind::Key;
            s.code = eng::keyCode(ev["key"].get<std::string>());
            s.down = ev["down"].get<bool>();
        } else if (ev.contains("mouse")) {
            if (!pos("mouse")) return fail("mouse", "expected [x, y]");
            s.kind = ScriptEvent::Kind::Mouse;
            // Marks a plain move. The field's default of 0 would mean button 0.
            s.code = -1;
            if (ev.contains("button")) {
                // The range is checked on the 64-bit value, before the narrowing to int, so
                // 4294967296 is refused rather than wrapping to 0.
                if (!ev["button"].is_number_unsigned() || ev["button"].get<unsigned long long>() > 2)
                    return fail("button", "expected 0, 1 or 2");
                if (!ev.contains("down") || !ev["down"].is_boolean()) return fail("down", "expected true or false");
                s.code = ev["button"].get<int>();
                s.down = ev["down"].get<bool>();
            }
        } else if (ev.contains("touch")) {
            if (!ev["touch"].is_number_unsigned() || ev["touch"].get<unsigned long long>() > 63) return fail("touch", "expected a touch id from 0 to 63");
            if (!pos("pos")) return fail("pos", "expected [x, y]");
            if (!ev.contains("phase") || !ev["phase"].is_string()) return fail("phase", "expected began, moved, stationary, ended or cancelled");
            std::string ph = ev["phase"].get<std::string>();
            if (ph == "began") s.phase = eng::TouchPhase::Began;
            else if (ph == "moved") s.phase = eng::TouchPhase::Moved;
            else if (ph == "ended") s.phase = eng::TouchPhase::Ended;
            else if (ph == "cancelled" || ph == "canceled") s.phase = eng::TouchPhase::Canceled;
            else if (ph == "stationary") s.phase = eng::TouchPhase::Stationary;
            else return fail("phase", "expected began, moved, stationary, ended or cancelled");
            s.kind = ScriptEvent::Kind::Touch;
            s.code = ev["touch"].get<int>();
        } else if (ev.contains("host")) {
            const json& h = ev["host"];
            if (!h.is_array() || h.size() < 2 || h.size() > 3) return fail("host", "expected [object, operation, text]");
            for (auto& x : h)
                if (!x.is_string()) return fail("host", "expected strings");
            s.kind = ScriptEvent::Kind::Host;
            s.object = h[0].get<std::string>();
            s.operation = h[1].get<std::string>();
            s.text = h.size() > 2 ? h[2].get<std::string>() : "";
        } else {
            return fail("", "expected one of key, mouse, touch, host");
        }
        out.push_back(std::move(s));
    }
    // Stable, so events of one frame keep their order in the script: a press listed before its
    // release stays before it.
    std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

// Also applies events whose frame has already passed. With frames 1, 3, 3 and next = 1, a call for
// frame 2 returns 1 and a call for frame 3 applies two events and returns 3.
size_t applyInputScript(eng::Engine& e, const std::vector<ScriptEvent>& events, size_t next, long long frame) {
    while (next < events.size() && events[next].frame <= frame) {
        const ScriptEvent& s = events[next++];
        switch (s.kind) {
            case ScriptEvent::Kind::Key: e.input().injectKey(s.code, s.down); break;
            case ScriptEvent::Kind::Mouse:
                // Here buttons other than 0 do nothing, and a move counts only while button 0 is
                // held, as a finger that is not down has no position.
                if (e.input().touchMode()) {
                    // In phone mode the mouse is touch 0.
                    if (s.code == 0) e.input().injectTouch(0, s.down ? eng::TouchPhase::Began : eng::TouchPhase::Ended, s.pos);
                    else if (s.code < 0 && e.input().getMouseButton(0)) e.input().injectTouch(0, eng::TouchPhase::Moved, s.pos);
                } else {
                    // The move goes first so that the button event happens at the event's own
                    // position.
                    e.input().injectMouseMove(s.pos);
                    if (s.code >= 0) e.input().injectMouseButton(s.code, s.down);
                }
                break;
            case ScriptEvent::Kind::Touch: e.input().injectTouch(s.code, s.phase, s.pos); break;
            case ScriptEvent::Kind::Host: eng::postHostMessage(e, s.object, s.operation, s.text); break;
        }
    }
    return next;
}

}  // namespace hauler
