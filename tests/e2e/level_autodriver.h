#pragma once
// Runs the game's autopilot through a level in a headless engine set up
// exactly as `hauler --headless` sets itself up, and records the keys it
// pressed as an input script the binary can replay.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/Autopilot.h"

namespace level_e2e {

struct DriveResult {
    nlohmann::json script = nlohmann::json::array();  // the --input events
    long long frames = 0;         // frames run
    long long finishFrame = -1;   // frame in which the truck touched the finish
    long long firstHitFrame = -1; // frame in which "shake" first turned 1
    long long endFrame = -1;      // frame in which "GameOver" was first written
    std::string outcome;          // "GameOver" at the end
    int timeLeft = 0;             // "Time" at the end
    int trashCansGone = 0;        // trash cans taken away by the time of the finish
};

struct DriveOptions {
    int level = 1;
    int truck = 2;
    bool followLine = true;  // false: hold the accelerator straight ahead
    long long turnAt = -1;      // from this frame on: the accelerator held and the wheel full left
    bool turnRight = false;     // ... or full right
    std::optional<hauler::DrivingLine> line;  // instead of the level's own
    long long maxFrames = 20000;
    long long startFrame = 1045;  // straight on: first frame with keys (after the intro)
    long long stopAfterEnd = 3;   // frames to run once the run stored its end
};

DriveResult drive(const DriveOptions& o);

// The level's driving line as the game ships it.
hauler::DrivingLine levelLine(int level);

// The level's line up to some way before its first obstacle, then straight into it.
hauler::DrivingLine lineIntoFirstObstacle(int level);

// The binary's arguments for a run of `frames` frames of the level.
std::vector<std::string> runArgs(int level, int truck, long long frames, const std::string& dir,
                                 const std::string& inputFile = "");

}  // namespace level_e2e
