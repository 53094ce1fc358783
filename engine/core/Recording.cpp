/*
 * Records a play session as JSON and feeds it back frame by frame. Recorder::begin stores the
 * starting state, then beforeFrame appends one frame's step time and queued input, and save writes
 * the result. load checks a file through Reader, and Replayer::beforeFrame injects one stored
 * frame per call. Axes and screen size are stored only when they change, so frames have to be
 * replayed in order from the first. The tags and phase names that save writes are the ones
 * readEvent accepts, so both sides have to change together.
 */
#include "engine/core/Recording.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonRead.h"

namespace eng {

using json = nlohmann::json;

namespace {

// load accepts this value alone, so raising it makes files saved with the old value unreadable.
constexpr int kFormat = 1;
// Upper limits checked by load; 256 << 20 is 268,435,456 bytes. kMaxEvents counts a frame's whole
// array, and slot 0 is the step time, so at most 4095 entries can follow it.
constexpr long long kMaxBytes = 256ll << 20;
constexpr size_t kMaxFrames = 50'000'000;
constexpr size_t kMaxEvents = 4096;
constexpr size_t kMaxEntries = 100000;
constexpr size_t kMaxText = 65536;

const char* phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Canceled: return "cancelled";
    }
    return "began";
}

// Leaves p as it was when the name is unknown. The spellings have to match phaseName, including
// "cancelled" with two l's for Canceled.
bool phaseFrom(const std::string& s, TouchPhase& p) {
    const std::pair<const char*, TouchPhase> names[] = {{"began", TouchPhase::Began}, {"moved", TouchPhase::Moved},
                                                         {"stationary", TouchPhase::Stationary},
                                                         {"ended", TouchPhase::Ended}, {"cancelled", TouchPhase::Canceled}};
    for (auto& [n, v] : names)
        if (s == n) return p = v, true;
    return false;
}

// A tag comes first, then the values: key code 32 going down becomes ["k",32,true]. A kind outside
// the switch gives an empty array, which readEvent refuses.
json eventJson(const Input::Pending& p) {
    switch (p.kind) {
        case Input::Pending::Key: return json::array({"k", p.a, p.down});
        case Input::Pending::MouseMove: return json::array({"m", p.pos.x, p.pos.y});
        case Input::Pending::MouseButton: return json::array({"b", p.a, p.down});
        case Input::Pending::TouchEv: return json::array({"t", p.a, phaseName(p.phase), p.pos.x, p.pos.y});
    }
    return json::array();
}

// Reading: every problem names the field.
struct Reader {
    std::string file, error;
    // Keeps the first problem and ignores later ones. The constant false lets callers return it
    // directly or chain checks with ||.
    bool fail(const std::string& where, const std::string& what) {
        if (error.empty()) error = file + ": " + where + ": " + what;
        return false;
    }
    // out is assigned before the range check, so after a false result it may hold the refused
    // value.
    bool number(const json& j, const std::string& where, double lo, double hi, double& out) {
        if (!j.is_number()) return fail(where, "expected a number");
        out = j.get<double>();
        if (!std::isfinite(out) || out < lo || out > hi) return fail(where, "number out of range");
        return true;
    }
    // Goes through double, which is exact only up to 2^53, so it suits small ranges and not full
    // 64-bit values. The bounds are checked before the cast, which keeps the conversion in range;
    // 3.0 passes as 3, while 2.5 is refused because its floor is 2.
    bool integer(const json& j, const std::string& where, long long lo, long long hi, long long& out) {
        double d = 0;
        if (!number(j, where, double(lo), double(hi), d)) return false;
        if (d != std::floor(d)) return fail(where, "expected a whole number");
        out = (long long)d;
        return true;
    }
    bool text(const json& j, const std::string& where, std::string& out) {
        if (!j.is_string()) return fail(where, "expected text");
        out = j.get<std::string>();
        if (out.size() > kMaxText) return fail(where, "text too long");
        return true;
    }
    bool flag(const json& j, const std::string& where, bool& out) {
        if (!j.is_boolean()) return fail(where, "expected true or false");
        out = j.get<bool>();
        return true;
    }
};

// Adds one stored entry to f. Keys, mouse and touch are appended to f.events, which keeps their
// order for replay; "a" and "s" are frame state, so they fill fields of f and return before the
// push_back at the end.
bool readEvent(Reader& r, const json& e, const std::string& where, RecordedFrame& f) {
    if (!e.is_array() || e.empty() || !e[0].is_string()) return r.fail(where, "expected an event");
    const std::string kind = e[0].get<std::string>();
    // n counts the tag too, so a key entry with a code and a flag has size 3. Checking the size
    // first is what makes the e[1] to e[4] reads valid.
    auto size = [&](size_t n) { return e.size() == n || r.fail(where, "wrong number of values"); };
    Input::Pending p{Input::Pending::Key};
    long long a = 0;
    double x = 0, y = 0;
    constexpr double kFar = 1e6;
    if (kind == "k" || kind == "b") {
        // The upper limit depends on the tag: the last key code for "k", 2 for "b".
        if (!size(3) || !r.integer(e[1], where, 0, kind == "k" ? key::Count - 1 : 2, a) || !r.flag(e[2], where, p.down))
            return false;
        p.kind = kind == "k" ? Input::Pending::Key : Input::Pending::MouseButton;
        p.a = int(a);
    } else if (kind == "m") {
        if (!size(3) || !r.number(e[1], where, -kFar, kFar, x) || !r.number(e[2], where, -kFar, kFar, y)) return false;
        p.kind = Input::Pending::MouseMove;
        p.pos = {float(x), float(y)};
    } else if (kind == "t") {
        std::string ph;
        if (!size(5) || !r.integer(e[1], where, 0, 63, a) || !r.text(e[2], where, ph) ||
            !r.number(e[3], where, -kFar, kFar, x) || !r.number(e[4], where, -kFar, kFar, y))
            return false;
        if (!phaseFrom(ph, p.phase)) return r.fail(where, "unknown touch phase \"" + ph + "\"");
        p.kind = Input::Pending::TouchEv;
        p.a = int(a);
        p.pos = {float(x), float(y)};
    } else if (kind == "a") {
        if (!size(3) || !r.number(e[1], where, -1, 1, x) || !r.number(e[2], where, -1, 1, y)) return false;
        f.axes = true;
        f.h = float(x);
        f.v = float(y);
        return true;
    } else if (kind == "s") {
        long long w = 0, h = 0;
        // Both sides must be at least 1, which leaves a width of 0 free to mean that the size did
        // not change in this frame.
        if (!size(3) || !r.integer(e[1], where, 1, 16384, w) || !r.integer(e[2], where, 1, 16384, h)) return false;
        f.screenW = int(w);
        f.screenH = int(h);
        return true;
    } else {
        return r.fail(where, "unknown event \"" + kind + "\"");
    }
    f.events.push_back(p);
    return true;
}

}  // namespace

// Zero padding gives fixed-width fields (month 3 prints as 03), so for four-digit years the texts
// sort in time order.
std::string isoFromTicks(long long ticks) {
    int y, mo, d, h, mi, s;
    Clock::civil(ticks, y, mo, d, h, mi, s);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
    return buf;
}

// Returns false with a message in error, which may be null. The recording itself is not changed.
bool Recording::save(const std::string& path, std::string* error) const {
    json j;
    j["hauler"] = "recording";
    j["format"] = kFormat;
    j["build"] = build;
    json s;
    s["scene"] = start.scene;
    s["seed"] = start.seed;
    s["now"] = start.now;
    s["screen"] = {start.screenW, start.screenH};
    s["display"] = {start.displayW, start.displayH};
    s["touch"] = start.touch;
    s["settings"] = json::array();
    for (auto& [k, v] : start.settings) s["settings"].push_back({k, v});
    s["prefs"] = json::object();
    for (auto& [k, v] : start.prefs) {
        // The one-letter tag keeps the type, which a bare JSON number would blur: int 1 is stored
        // as {"i":1} and float 1 as {"f":1.0}, and load restores each to its own variant type.
        if (auto* i = std::get_if<int32_t>(&v)) s["prefs"][k] = {{"i", *i}};
        else if (auto* f = std::get_if<float>(&v)) s["prefs"][k] = {{"f", *f}};
        else s["prefs"][k] = {{"s", std::get<std::string>(v)}};
    }
    j["start"] = s;
    json frames = json::array();
    for (const RecordedFrame& f : this->frames) {
        // Slot 0 is the step time, followed by the input events in queue order, then the optional
        // axis and screen entries. A frame where nothing happened is just [dt].
        json fr = json::array({f.dt});
        for (auto& p : f.events) fr.push_back(eventJson(p));
        if (f.axes) fr.push_back(json::array({"a", f.h, f.v}));
        if (f.screenW > 0) fr.push_back(json::array({"s", f.screenW, f.screenH}));
        frames.push_back(std::move(fr));
    }
    j["frames"] = std::move(frames);
    j["end"] = end;
    j["extra"] = extra;
    // The temporary file sits beside the target, so the rename stays within one directory.
    std::string tmp = path + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o << j.dump();
        if (!o) {
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    // Written whole, then renamed: a crash never leaves half a recording.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot write " + path;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Everything is read into a local Recording and moved to out at the very end, so a failed load
// leaves out untouched and explains itself in error.
bool Recording::load(const std::string& path, Recording& out, std::string& error) {
    Reader r{path, ""};
    std::ifstream f(path, std::ios::binary);
    if (!f) return error = "cannot read " + path, false;
    f.seekg(0, std::ios::end);
    long long size = f.tellg();
    // tellg gives -1 when the size cannot be found. Both cases stop here, before the size is used
    // to allocate the buffer.
    if (size < 0 || size > kMaxBytes) return error = path + ": too large for a recording", false;
    f.seekg(0);
    std::string bytes(size_t(size), '\0');
    f.read(bytes.data(), size);
    json j;
    std::string why;
    if (!parseJson(bytes, j, why)) return error = path + ": " + why, false;
    if (!j.is_object()) return error = path + ": not a recording", false;
    if (j.value("hauler", "") != "recording") return error = path + ": not a recording", false;
    long long fmt = 0;
    // A missing field becomes a JSON null, which Reader reports as a wrong type. The same default
    // serves the other required fields below.
    if (!r.integer(j.value("format", json()), "format", 1, 1000, fmt)) return error = r.error, false;
    if (fmt != kFormat) return error = path + ": format " + std::to_string(fmt) + " is not readable by this build", false;
    Recording rec;
    if (!r.text(j.value("build", json()), "build", rec.build)) return error = r.error, false;
    // value() returns a copy, and binding it to a const reference keeps that copy alive until load
    // returns.
    const json& s = j.value("start", json());
    if (!s.is_object()) return error = path + ": start: missing", false;
    long long w = 0, h = 0;
    if (!r.text(s.value("scene", json()), "start.scene", rec.start.scene) ||
        !r.text(s.value("now", json()), "start.now", rec.start.now) ||
        !r.flag(s.value("touch", json()), "start.touch", rec.start.touch))
        return error = r.error, false;
    const json& seed = s.value("seed", json());
    // Read directly as unsigned and not through Reader::integer, whose double would round seeds
    // above 2^53. Negative and fractional seeds are refused.
    if (!seed.is_number_unsigned()) return error = path + ": start.seed: expected a whole number", false;
    rec.start.seed = seed.get<uint64_t>();
    for (const char* k : {"screen", "display"}) {
        const json& a = s.value(k, json());
        std::string where = std::string("start.") + k;
        if (!a.is_array() || a.size() != 2 || !r.integer(a[0], where, 1, 16384, w) || !r.integer(a[1], where, 1, 16384, h))
            return error = r.error.empty() ? path + ": " + where + ": expected [width, height]" : r.error, false;
        (std::string(k) == "screen" ? rec.start.screenW : rec.start.displayW) = int(w);
        (std::string(k) == "screen" ? rec.start.screenH : rec.start.displayH) = int(h);
    }
    const json& settings = s.value("settings", json::array());
    if (!settings.is_array() || settings.size() > kMaxEntries) return error = path + ": start.settings: expected a list", false;
    for (auto& kv : settings) {
        std::string k, v;
        if (!kv.is_array() || kv.size() != 2 || !r.text(kv[0], "start.settings", k) || !r.text(kv[1], "start.settings", v))
            return error = r.error.empty() ? path + ": start.settings: expected [key, value]" : r.error, false;
        rec.start.settings.push_back({k, v});
    }
    const json& prefs = s.value("prefs", json::object());
    if (!prefs.is_object() || prefs.size() > kMaxEntries) return error = path + ": start.prefs: expected an object", false;
    for (auto& [k, v] : prefs.items()) {
        std::string where = "start.prefs." + k;
        // Exactly one member is required, so the tag that picks the type below cannot be
        // ambiguous.
        if (k.size() > 1024 || !v.is_object() || v.size() != 1) return error = path + ": " + where + ": bad entry", false;
        double d;
        long long i;
        std::string t;
        if (v.contains("i")) {
            if (!r.integer(v["i"], where, INT32_MIN, INT32_MAX, i)) return error = r.error, false;
            rec.start.prefs[k] = int32_t(i);
        } else if (v.contains("f")) {
            if (!r.number(v["f"], where, -3.4e38, 3.4e38, d)) return error = r.error, false;
            rec.start.prefs[k] = float(d);
        } else if (v.contains("s")) {
            if (!r.text(v["s"], where, t)) return error = r.error, false;
            rec.start.prefs[k] = t;
        } else {
            return error = path + ": " + where + ": expected i, f or s", false;
        }
    }
    const json& frames = j.value("frames", json());
    if (!frames.is_array() || frames.size() > kMaxFrames) return error = path + ": frames: expected a list", false;
    rec.frames.reserve(frames.size());
    for (size_t n = 0; n < frames.size(); ++n) {
        const json& fr = frames[n];
        std::string where = "frames[" + std::to_string(n) + "]";
        if (!fr.is_array() || fr.empty() || fr.size() > kMaxEvents) return error = path + ": " + where + ": expected a frame", false;
        RecordedFrame f;
        // Limits a step to 0 through 10, so time never runs backwards in a replay.
        if (!r.number(fr[0], where + ".dt", 0, 10, f.dt)) return error = r.error, false;
        // Starts at 1 because slot 0 is the step time. One bad entry fails the whole load.
        for (size_t e = 1; e < fr.size(); ++e)
            if (!readEvent(r, fr[e], where, f)) return error = r.error, false;
        rec.frames.push_back(std::move(f));
    }
    // Both may be absent and then become empty objects, but a null or a list is refused.
    rec.end = j.value("end", json::object());
    rec.extra = j.value("extra", json::object());
    if (!rec.end.is_object() || !rec.extra.is_object()) return error = path + ": end and extra must be objects", false;
    out = std::move(rec);
    return true;
}

// Drops any earlier recording. The remembered axes start at 0 and the screen size at the starting
// one, so the first frame stores them only where they differ from that.
void Recorder::begin(const RecordingStart& start) {
    rec_ = Recording{};
    rec_.start = start;
    active_ = true;
    h_ = v_ = 0;
    w_ = start.screenW;
    hgt_ = start.screenH;
}

// Has to run while the frame's input is still queued, because it copies the pending events and
// leaves the queue as it is. Does nothing until begin has been called.
void Recorder::beforeFrame(Engine& e, double dt) {
    if (!active_) return;
    RecordedFrame f;
    f.dt = dt;
    f.events = e.input().pending();
    float h = e.input().padAxis("Horizontal"), v = e.input().padAxis("Vertical");
    // Stores both axes when either changes: with a horizontal axis of 0, 0.5, 0.5, 0 over four
    // frames and a steady vertical one, only the second and fourth frames get an entry.
    if (h != h_ || v != v_) {
        f.axes = true;
        f.h = h_ = h;
        f.v = v_ = v;
    }
    int w = e.platform().screenWidth(), sh = e.platform().screenHeight();
    if (w != w_ || sh != hgt_) {
        f.screenW = w_ = w;
        f.screenH = hgt_ = sh;
    }
    rec_.frames.push_back(std::move(f));
}

// Returns false once the frames run out, leaving dt and the engine's input untouched. Otherwise it
// queues the stored input and sets dt, so it has to be called before the engine processes the
// frame.
bool Replayer::beforeFrame(Engine& e, double& dt) {
    if (next_ >= rec_.frames.size()) return false;
    const RecordedFrame& f = rec_.frames[next_++];
    Input& in = e.input();
    // Live input queued since the last frame is dropped first, or it would mix with the recorded
    // events.
    in.discardPending();
    for (const Input::Pending& p : f.events) {
        switch (p.kind) {
            case Input::Pending::Key: in.injectKey(p.a, p.down); break;
            case Input::Pending::MouseMove: in.injectMouseMove(p.pos); break;
            case Input::Pending::MouseButton: in.injectMouseButton(p.a, p.down); break;
            case Input::Pending::TouchEv: in.injectTouch(p.a, p.phase, p.pos); break;
        }
    }
    // The last stored axes are kept in h_ and v_ and injected on every frame, because a frame
    // without an axis entry means the values are still held.
    if (f.axes) h_ = f.h, v_ = f.v;
    in.injectAxis("Horizontal", h_);
    in.injectAxis("Vertical", v_);
    // Applied only on a change; in the frames between, the platform is left with the size set
    // earlier.
    if (f.screenW > 0) e.platform().setScreenSize(f.screenW, f.screenH);
    dt = f.dt;
    return true;
}

}  // namespace eng
