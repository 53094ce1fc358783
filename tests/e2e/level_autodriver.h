#pragma once
// Drives a level with the keyboard in a headless engine set up exactly as
// `hauler --headless` sets itself up, following the level's driving line,
// and records the keys as an input script the binary can replay.
#include <string>

#include <nlohmann/json.hpp>

namespace level_e2e {

struct DriveResult {
    nlohmann::json script = nlohmann::json::array();  // the --input events
    long long frames = 0;         // frames run
    long long finishFrame = -1;   // frame in which the truck touched the finish
    long long firstHitFrame = -1; // frame in which "shake" first turned 1
    long long endFrame = -1;      // frame in which "GameOver" was first written
    std::string outcome;          // "GameOver" at the end
    int trashCansGone = 0;        // trash cans taken away by the time of the finish
};

struct DriveOptions {
    int level = 1;
    int truck = 2;
    bool followLine = true;  // false: hold the accelerator straight ahead
    long long maxFrames = 20000;
    long long startFrame = 1045;  // first frame with keys (after the intro)
    long long stopAfterEnd = 3;   // frames to run once the run stored its end
};

DriveResult drive(const DriveOptions& o);

// The binary's arguments for a run of `frames` frames of the level.
std::vector<std::string> runArgs(int level, int truck, long long frames, const std::string& dir,
                                 const std::string& inputFile = "");

}  // namespace level_e2e
