#pragma once
// Drives a level by touch alone in a headless engine set up as
// `hauler --headless --touch` sets itself up: taps the start button and the
// gear to F, then holds a pedal with one finger and turns the on-screen
// wheel with another, following the level's driving line, and records every
// finger as an input script the binary can replay.
#include <string>

#include <nlohmann/json.hpp>

namespace touch_e2e {

struct TouchDrive {
    nlohmann::json script = nlohmann::json::array();  // the --input events
    long long frames = 0;
    long long finishFrame = -1;  // frame in which the truck touched the finish
    std::string outcome;         // "GameOver" at the end
    bool startTapped = false;    // the start button took a release
    bool forwardGear = false;    // the gear read F once tapped
    int twoFingerFrames = 0;     // frames with the wheel turned while the accelerator was held by another finger
    int brakeFrames = 0;         // frames with the brake pedal held by a finger
    bool brakedBeforeFinish = false;
    float mostWheel = 0;         // largest wheel turn seen, degrees
};

// The first career level from `from` on whose course ends without a reverse into a bay.
int forwardOnlyLevel(int from);

TouchDrive touchDrive(int level, int truck, long long maxFrames);

}  // namespace touch_e2e
