#pragma once
// A session's inputs, replayable bit for bit by the deterministic engine:
// how it started (scene, seed, wall clock, screen, settings overrides, the
// whole preference store) and, per frame, the frame time and the input the
// frame applied (keys, pointer, touches, gamepad axes, screen size). The
// game adds what it wants to check or show (the outcome, a ghost's track).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Input.h"
#include "engine/core/Prefs.h"

namespace eng {

class Engine;

struct RecordingStart {
    std::string scene;
    uint64_t seed = 0;
    std::string now;  // the pinned wall clock, "YYYY-MM-DDTHH:MM:SS"
    int screenW = 1280, screenH = 720, displayW = 1280, displayH = 720;
    bool touch = false;
    std::vector<std::pair<std::string, std::string>> settings;
    std::map<std::string, Prefs::Value> prefs;
};

struct RecordedFrame {
    double dt = 0;
    std::vector<Input::Pending> events;
    bool axes = false;  // the gamepad axes changed to h, v
    float h = 0, v = 0;
    int screenW = 0, screenH = 0;  // 0: unchanged
};

struct Recording {
    std::string build;  // fingerprint of the build that made it
    RecordingStart start;
    std::vector<RecordedFrame> frames;
    nlohmann::json end = nlohmann::json::object();    // what the run ended in
    nlohmann::json extra = nlohmann::json::object();  // game data (a ghost's track)

    bool save(const std::string& path, std::string* error = nullptr) const;
    // Bounded reader: false with a message naming the file and the field.
    static bool load(const std::string& path, Recording& out, std::string& error);
};

// Captures a live session: call beforeFrame right before every Engine::frame.
class Recorder {
public:
    void begin(const RecordingStart& start);
    void beforeFrame(Engine& e, double dt);
    bool active() const { return active_; }
    Recording& recording() { return rec_; }
    const Recording& recording() const { return rec_; }

private:
    Recording rec_;
    bool active_ = false;
    float h_ = 0, v_ = 0;
    int w_ = 0, hgt_ = 0;
};

// Plays a recording back: call beforeFrame before every Engine::frame; it
// replaces the frame's input with the recorded one and gives the frame time.
// False once every recorded frame ran.
class Replayer {
public:
    explicit Replayer(const Recording& r) : rec_(r) {}
    bool beforeFrame(Engine& e, double& dt);
    size_t framesRun() const { return next_; }

private:
    const Recording& rec_;
    size_t next_ = 0;
    float h_ = 0, v_ = 0;
};

// The wall clock's current second as "YYYY-MM-DDTHH:MM:SS".
std::string isoFromTicks(long long ticks);

}  // namespace eng
