#pragma once
// A real engine, headless, with the game's types installed: the base of
// behaviour tests. Frames run at a fixed time step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Bootstrap.h"
#include "engine/core/Engine.h"

namespace testing_support {

struct HeadlessOptions {
    RunOptions run;
    double dt = 1.0 / 60.0;
};

class Headless {
public:
    explicit Headless(HeadlessOptions o = {});
    eng::Engine& e() { return *engine_; }
    eng::Engine* operator->() { return engine_.get(); }
    // Loads objects from inline scene JSON ({"objects": [...]}).
    void load(const std::string& json, const std::string& label = "test scene");
    // Loads a scene by name now.
    bool scene(const std::string& name) { return engine_->loadSceneNow(name); }
    void step(int frames = 1);
    void stepSeconds(double gameSeconds);  // unscaled frames until game time advanced that much
    double dt() const { return dt_; }

private:
    std::unique_ptr<eng::Engine> engine_;
    double dt_;
};

// Runs `hauler` with arguments; returns its exit status. Output goes to files.
int runHauler(const std::vector<std::string>& args, std::string* stderrText = nullptr);
// Runs any program (searched on the PATH) the same way.
int runProgram(const std::vector<std::string>& argv, std::string* stderrText = nullptr);
// A fresh temporary directory for one test.
std::string tempDir(const std::string& name);
std::string readText(const std::string& path);

}  // namespace testing_support
