#pragma once
// The session's recording and what the game does with it. Every session is
// recorded (its inputs; the engine is deterministic): `--record FILE` writes
// it at the end, `--replay FILE` plays one back and checks that it ends the
// same (outcome and final truck position, bit for bit). A completed level
// run that beats the best one kept for its level becomes the new best run,
// saved in <data dir>/ghosts/LevelN.json with the truck's track; the next run
// of that level shows it as a ghost truck (setting "ghost", "off" hides it).
// A best run saved by another build is replayed once before it is shown;
// one that no longer ends the same is discarded with a warning.
#include <memory>
#include <string>
#include <vector>

#include "Bootstrap.h"
#include "engine/core/Recording.h"
#include "ghost/GhostTruck.h"

namespace eng { class Engine; }

namespace hauler {

class SessionRecorder {
public:
    // Replay: reads the recording and makes the run options and start scene
    // its own (memory-only store; nothing of the player's is touched).
    bool prepareReplay(const std::string& file, RunOptions& run, std::string& scene, std::string& error);
    // After bootstrap, before the start scene loads: pins the clock, takes
    // the store as it is (or, replaying, writes the recorded store).
    void afterBootstrap(eng::Engine& e, const RunOptions& run, const std::string& scene);
    // Before every frame, with the frame time the loop would use. Returns
    // the frame time to run (the recorded one when replaying), < 0 once a
    // replay has run all its frames.
    double beforeFrame(eng::Engine& e, double dt);
    // After every frame: follows level runs, keeps best runs, places ghosts.
    void afterFrame(eng::Engine& e);
    // At the end: writes --record's file; for a replay, compares the end
    // with the recorded one. Returns the exit status (3: differs).
    int finish(eng::Engine& e, const std::string& recordFile);

    bool replaying() const { return replay_ != nullptr; }
    const eng::Recording& recording() const { return recorder_.recording(); }
    // The end as this session sees it: frame, scene, outcome, last truck position.
    nlohmann::json endState(eng::Engine& e) const;

    // Best runs: where they live, and the check of one made by another build.
    static std::string bestRunPath(const std::string& dataDir, int level);
    // Replays the file in a child process of this binary; true when it ends the same.
    static bool replaysTheSame(const std::string& file, const std::string& assets);

private:
    void levelStarted(eng::Engine& e, int level);
    void levelEnded(eng::Engine& e);
    void placeGhost(eng::Engine& e, int level);

    RunOptions run_;
    eng::Recorder recorder_;
    std::unique_ptr<eng::Recording> replayData_;
    std::unique_ptr<eng::Replayer> replay_;
    std::string scene_;
    int level_ = -1;           // the level scene running, -1 outside one
    double levelStart_ = 0;    // game time its scene came in
    std::string levelTruck_;
    std::vector<GhostTruck::Pose> track_;
    bool haveTruck_ = false;
    eng::Vec3 lastTruck_{0};
};

}  // namespace hauler
