#pragma once
// Wiring shared by the hauler binary and the test fixtures: one place that
// turns options into a ready engine with the game installed.
#include <map>
#include <string>
#include <vector>

namespace eng { class Engine; }

struct RunOptions {
    std::string assets;     // asset root
    std::string dataDir;    // "" = memory-only store, no log file
    std::vector<std::pair<std::string, std::string>> settings;  // --set, in order
    std::vector<std::pair<std::string, int>> prefInts;
    std::vector<std::pair<std::string, float>> prefFloats;
    std::vector<std::pair<std::string, std::string>> prefStrings;
    int screenW = 1280, screenH = 720;
    int displayW = 0, displayH = 0;  // 0: same as the screen
    bool touch = false;
    unsigned long long seed = 20261223;
    std::string now;        // "" = the machine's clock
    bool echoLog = true;
};

// Sets the engine up (settings, store, log, platform sizes, types, physics,
// game services) and writes the --pref values. Throws eng::DataError on bad
// settings; returns false with a reason on other bad options.
bool bootstrap(eng::Engine& e, const RunOptions& o, std::string& error);

// The default data directory: $XDG_DATA_HOME/hauler or ~/.local/share/hauler.
std::string defaultDataDir();
