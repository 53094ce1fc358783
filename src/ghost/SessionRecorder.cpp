/*
 * Records a session or plays one back, and keeps the best run of each level as a ghost. For a
 * replay, prepareReplay has to come before afterBootstrap; replay_ being set then switches the
 * later calls to playback. afterFrame watches the scene name: entering a level starts a track and
 * places the ghost, leaving it may save the whole session so far as the best run. finish writes
 * the requested file or compares the end states and gives the exit status.
 */
#include "ghost/SessionRecorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/Engine.h"
#include "game/GameKeys.h"
#include "ghost/BuildFingerprint.h"

// POSIX leaves this declaration to the program; it passes our environment on to the child in
// replaysTheSame.
extern char** environ;

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace eng;

namespace hauler {

namespace {

// "Level7" -> 7; -1 for any other scene.
int levelOf(const std::string& scene) {
    // Allows one to three digits after "Level". "Level12" gives 1, then 1 * 10 + 2 = 12; "Level0"
    // gives 0, and "Level07" is refused below for its leading zero.
    if (scene.size() < 6 || scene.size() > 8 || scene.compare(0, 5, "Level") != 0) return -1;
    int n = 0;
    for (size_t i = 5; i < scene.size(); ++i) {
        if (scene[i] < '0' || scene[i] > '9') return -1;
        n = n * 10 + (scene[i] - '0');
    }
    if (scene.size() > 6 && scene[5] == '0') return -1;
    return n;
}

// Nearest multiple of step: 1.2346 with step 0.001 becomes 1.235. It keeps the saved track's
// numbers short.
float rounded(float v, float step) { return std::round(v / step) * step; }

GameObject* activeTruck(Engine& e) { return e.findWithTag("Truck"); }

}  // namespace

bool SessionRecorder::prepareReplay(const std::string& file, RunOptions& run, std::string& scene, std::string& error) {
    auto rec = std::make_unique<Recording>();
    // Loaded into a local first, so a failed load leaves run, scene and this object unchanged.
    if (!Recording::load(file, *rec, error)) return false;
    run.seed = rec->start.seed;
    run.now = rec->start.now;
    run.screenW = rec->start.screenW;
    run.screenH = rec->start.screenH;
    run.displayW = rec->start.displayW;
    run.displayH = rec->start.displayH;
    run.touch = rec->start.touch;
    run.settings = rec->start.settings;
    run.prefInts.clear();
    run.prefFloats.clear();
    run.prefStrings.clear();
    // An empty dataDir also turns off saving and showing best runs, as levelEnded and placeGhost
    // both stop on it.
    run.dataDir = "";
    scene = rec->start.scene;
    replayData_ = std::move(rec);
    // Built from the recording at its final owner, so the move has to come first.
    replay_ = std::make_unique<Replayer>(*replayData_);
    return true;
}

void SessionRecorder::afterBootstrap(Engine& e, const RunOptions& run, const std::string& scene) {
    run_ = run;
    scene_ = scene;
    if (replay_) {
        for (auto& [k, v] : replayData_->start.prefs) {
            if (auto* i = std::get_if<int32_t>(&v)) e.prefs().setInt(k, *i);
            else if (auto* f = std::get_if<float>(&v)) e.prefs().setFloat(k, *f);
            else e.prefs().setString(k, std::get<std::string>(v));
        }
        e.prefs().commit();
        // Leaves before recorder_.begin: a replay is not itself recorded.
        return;
    }
    // A recording needs the clock it ran under: pin it to this second.
    RecordingStart s;
    s.now = run.now.empty() ? isoFromTicks(e.clock().nowTicks()) : run.now;
    if (run.now.empty()) e.clock().pin(s.now);
    s.scene = scene;
    s.seed = run.seed;
    s.screenW = e.platform().screenWidth();
    s.screenH = e.platform().screenHeight();
    s.displayW = e.platform().displayWidth();
    s.displayH = e.platform().displayHeight();
    s.touch = run.touch;
    s.settings = run.settings;
    // The store is captured before the start scene can change it, since a replay has to begin from
    // the same values.
    s.prefs = e.prefs().all();
    recorder_.begin(s);
    // The build fingerprint reads the whole binary: taken only when a recording is kept.
}

double SessionRecorder::beforeFrame(Engine& e, double dt) {
    if (replay_) {
        double recorded = 0;
        return replay_->beforeFrame(e, recorded) ? recorded : -1;
    }
    recorder_.beforeFrame(e, dt);
    return dt;
}

json SessionRecorder::endState(Engine& e) const {
    json end;
    end["frame"] = (long long)e.frameCount();
    end["scene"] = e.sceneName();
    end["outcome"] = e.prefs().getString(game::pref::GameOver);
    // The last position seen, even if the truck is gone by now; null if no truck ever appeared.
    end["truck"] = haveTruck_ ? json::array({lastTruck_.x, lastTruck_.y, lastTruck_.z}) : json();
    return end;
}

void SessionRecorder::afterFrame(Engine& e) {
    if (GameObject* t = activeTruck(e)) {
        haveTruck_ = true;
        lastTruck_ = t->transform()->position();
    }
    const int level = levelOf(e.sceneName());
    if (level != level_) {
        // level_ still holds the level just left, which levelEnded uses for the path and the saved
        // data, so it is updated only afterwards.
        if (level_ >= 0) levelEnded(e);
        level_ = level;
        if (level >= 0) levelStarted(e, level);
        return;
    }
    if (level_ < 0) return;
    GameObject* t = activeTruck(e);
    if (!t) return;
    if (levelTruck_.empty()) levelTruck_ = t->name;
    // Fifteen poses a second are plenty for a ghost that interpolates.
    if (e.frameCount() % 4) return;
    Vec3 p = t->transform()->position();
    Quat q = t->transform()->rotation();
    // Times count from the level's start: a level entered at 12.0 s and sampled at 12.5 s stores
    // 0.5. Rounding the four rotation parts can spoil their unit length, hence the normalize.
    track_.push_back({float(e.time().time - levelStart_),
                      {rounded(p.x, 0.001f), rounded(p.y, 0.001f), rounded(p.z, 0.001f)},
                      glm::normalize(Quat{rounded(q.w, 1e-4f), rounded(q.x, 1e-4f), rounded(q.y, 1e-4f), rounded(q.z, 1e-4f)})});
}

void SessionRecorder::levelStarted(Engine& e, int level) {
    levelStart_ = e.time().time;
    levelTruck_.clear();
    track_.clear();
    // No ghost is placed in a replay.
    if (!replay_) placeGhost(e, level);
}

std::string SessionRecorder::bestRunPath(const std::string& dataDir, int level) {
    return (fs::path(dataDir) / "ghosts" / ("Level" + std::to_string(level) + ".json")).string();
}

void SessionRecorder::levelEnded(Engine& e) {
    // Only a completed run, only when kept on disk, only when it beats the best.
    if (replay_ || run_.dataDir.empty() || track_.empty()) return;
    if (e.prefs().getString(game::pref::GameOver) != "LevelComplete") return;
    const int timeLeft = e.prefs().getInt(game::pref::Time);
    const std::string path = bestRunPath(run_.dataDir, level_);
    Recording best;
    std::string err;
    // A tie keeps the old run: with 40 s left on file, 40 is dropped and 41 replaces it. A file
    // that doesn't load counts as no best run, and a missing timeLeft reads as -1.
    if (Recording::load(path, best, err) && best.extra.value("ghost", json::object()).value("timeLeft", -1) >= timeLeft)
        return;
    // A copy holding every input since the session began, not just this level's, because a replay
    // has to start from the session's start. Recording goes on in recorder_ unaffected.
    Recording rec = recorder_.recording();
    rec.build = buildFingerprint(run_.assets);
    rec.end = endState(e);
    json trackJson = json::array();
    // Eight numbers per sample: time, position x y z, rotation x y z w. placeGhost reads them by
    // the same positions.
    for (const GhostTruck::Pose& p : track_)
        trackJson.push_back({p.t, p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z,
                             p.rotation.w});
    rec.extra["ghost"] = {{"level", level_}, {"timeLeft", timeLeft}, {"truck", levelTruck_}, {"track", trackJson}};
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (rec.save(path, &err))
        e.log().info("best run of Level" + std::to_string(level_) + " kept (" + std::to_string(timeLeft) + " s left)",
                     LogSource::Engine);
    else
        e.log().warning(err, LogSource::Engine);
}

// Blocks until the child has played the whole recording, with its output sent to /dev/null.
bool SessionRecorder::replaysTheSame(const std::string& file, const std::string& assets) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    std::vector<std::string> args{exe.string(), "--headless", "--assets", assets, "--replay", file};
    std::vector<char*> argv;
    // argv only points into the strings of args, so args must stay unchanged until the spawn; the
    // list has to end in a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // Only a normal exit with status 0 counts as the same. Status 3 from finish, any other error
    // or death by a signal gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SessionRecorder::placeGhost(Engine& e, int level) {
    if (run_.dataDir.empty() || e.settings().getString("ghost") == "off") return;
    const std::string path = bestRunPath(run_.dataDir, level);
    if (!fs::exists(path)) return;
    Recording best;
    std::string err;
    // Renaming takes the file off the path tested above, so the next run of the level finds no
    // ghost and doesn't repeat the warning.
    auto discard = [&](const std::string& why) {
        e.log().warning("ghost of Level" + std::to_string(level) + " discarded: " + why, LogSource::Engine);
        std::error_code ec;
        fs::rename(path, path + ".discarded", ec);
    };
    if (!Recording::load(path, best, err)) return discard(err);
    const std::string build = buildFingerprint(run_.assets);
    if (best.build != build) {
        // Another build: trusted only once it replays to the same end here.
        if (!replaysTheSame(path, run_.assets)) return discard("it no longer replays the same with this build");
        // Stamped with the current build, so the next run with this build can skip the child
        // replay.
        best.build = build;
        best.save(path, &err);
    }
    const json& g = best.extra.value("ghost", json::object());
    const json& track = g.value("track", json::array());
    if (!track.is_array() || track.empty()) return discard("no track");
    auto* obj = e.createObject("Ghost Truck");
    auto* ghost = obj->addComponent<GhostTruck>();
    ghost->truckName = g.value("truck", std::string());
    for (const json& s : track) {
        // The ghost object already exists while samples are checked, so each rejection destroys it
        // before discarding the file; no half-filled track is left playing.
        if (!s.is_array() || s.size() != 8) return e.destroy(obj), discard("a bad track sample");
        float v[8];
        for (int i = 0; i < 8; ++i) {
            if (!s[i].is_number()) return e.destroy(obj), discard("a bad track sample");
            v[i] = s[i].get<float>();
            if (!std::isfinite(v[i]) || std::fabs(v[i]) > 1e6f) return e.destroy(obj), discard("a bad track sample");
        }
        // Quat takes w first, while the file stores it last, hence v[7] before v[4] to v[6].
        ghost->track.push_back({v[0], {v[1], v[2], v[3]}, glm::normalize(Quat{v[7], v[4], v[5], v[6]})});
    }
}

int SessionRecorder::finish(Engine& e, const std::string& recordFile) {
    if (replay_) {
        json now = endState(e);
        const json& was = replayData_->end;
        bool same = true;
        // Values the recording lacks are passed over. The contains test also has to come first
        // because operator[] on a const json requires the key to exist.
        for (const char* k : {"frame", "scene", "outcome", "truck"})
            if (was.contains(k) && was[k] != now[k]) same = false;
        if (!same) {
            std::fprintf(stderr, "hauler: warning: the recording does not replay the same with this build: recorded %s, now %s\n",
                         was.dump().c_str(), now.dump().c_str());
            return 3;
        }
        return 0;
    }
    if (recordFile.empty()) return 0;
    Recording rec = recorder_.recording();
    // The fingerprint and end state are filled in on the copy just before saving; a later replay
    // compares itself with this end.
    rec.build = buildFingerprint(run_.assets);
    rec.end = endState(e);
    std::string err;
    if (!rec.save(recordFile, &err)) {
        std::fprintf(stderr, "hauler: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

}  // namespace hauler
