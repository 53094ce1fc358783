/*
 * Plays a level inside the test process one engine frame at a time and notes when things happen,
 * so a test can pick frame counts for a second run through the binary. The drive follows a line of
 * points or presses fixed keys, and each recorded key carries the frame it went in before. The
 * line comes from the test assets or is bent into an obstacle, and reaches the drive through its
 * options. The argument builder sets the same level and truck prefs, so the recorded script meets
 * the same start.
 */
#include "e2e/level_autodriver.h"

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/SceneContract.h"
#include "support/HeadlessFixture.h"

namespace level_e2e {

using json = nlohmann::json;
using namespace eng;

// The dump lands in dump.json inside dir, so a caller reads it from there; an empty inputFile
// leaves out --input.
std::vector<std::string> runArgs(int level, int truck, long long frames, const std::string& dir,
                                 const std::string& inputFile) {
    std::vector<std::string> a = {"--headless", "--scene", "Level" + std::to_string(level),
                                  "--pref-int", "Level=" + std::to_string(level),
                                  "--pref-int", "Truck=" + std::to_string(truck),
                                  "--data-dir", dir, "--frames", std::to_string(frames),
                                  "--dump", dir + "/dump.json"};
    if (!inputFile.empty()) {
        a.push_back("--input");
        a.push_back(inputFile);
    }
    return a;
}

// A scene that fails to load gives the untouched result: no frames, -1 for each moment and an
// empty outcome.
DriveResult drive(const DriveOptions& o) {
    DriveResult r;
    testing_support::HeadlessOptions ho;
    ho.run.prefInts = {{"Level", o.level}, {"Truck", o.truck}};
    testing_support::Headless h(ho);
    Engine& e = h.e();
    if (!e.loadSceneNow("Level" + std::to_string(o.level))) return r;
    hauler::Autopilot pilot(e);
    if (o.line) pilot.useLine(*o.line);
    // Hooked up before the first beforeFrame call, so the script holds the pilot's keys from the
    // start.
    pilot.onKey = [&](long long frame, const char* key, bool down) {
        r.script.push_back({{"frame", frame}, {"key", key}, {"down", down}});
    };
    bool straightOn = false;
    for (long long f = 1; f <= o.maxFrames; ++f) {
        // Looked up anew every frame, because a pointer from an earlier frame could belong to a
        // replaced scene.
        GameObject* truck = e.findWithTag(game::tag::Truck);
        if (o.followLine && o.turnAt >= 0 && f >= o.turnAt) {
            // The autopilot lets go; the wheel goes full left with the accelerator held.
            if (f == o.turnAt)
                for (const char* k : {"up", o.turnRight ? "right" : "left"}) {
                    e.input().injectKey(keyCode("space"), false);
                    e.input().injectKey(keyCode(o.turnRight ? "left" : "right"), false);
                    e.input().injectKey(keyCode(k), true);
                    r.script.push_back({{"frame", f}, {"key", k}, {"down", true}});
                }
        } else if (o.followLine) {
            pilot.beforeFrame();
        } else if (!straightOn && f >= o.startFrame && truck) {
            // Straight on with the accelerator held, like a player who never steers.
            straightOn = true;
            e.input().injectKey(keyCode("up"), true);
            r.script.push_back({{"frame", f}, {"key", "up"}, {"down", true}});
        } else if (straightOn && f == o.turnAt) {
            e.input().injectKey(keyCode("left"), true);
            r.script.push_back({{"frame", f}, {"key", "left"}, {"down", true}});
        }
        Ref<GameObject> held(truck);  // the frame may replace the scene
        e.frame(h.dt());
        r.frames = f;
        if (r.finishFrame < 0 && held)
            if (auto* rb = held->getComponent<Rigidbody>(); rb && rb->isKinematic) {
                // The truck's body turning kinematic is the sign of the finish. Setting
                // finishFrame also makes the trash can count happen just once.
                r.finishFrame = f;
                for (auto& obj : e.objects()) r.trashCansGone += obj->name == "Trash Can" && !obj->activeSelf();
            }
        if (r.firstHitFrame < 0 && e.prefs().getInt("shake") == 1) r.firstHitFrame = f;
        if (r.endFrame < 0 && !e.prefs().getString("GameOver").empty()) r.endFrame = f;
        // With an end at frame 500 and stopAfterEnd 3, frame 503 is the last one run.
        if (r.endFrame >= 0 && f >= r.endFrame + o.stopAfterEnd) break;
    }
    r.outcome = e.prefs().getString("GameOver");
    r.timeLeft = e.prefs().getInt("Time");
    return r;
}

hauler::DrivingLine levelLine(int level) {
    hauler::DrivingLine l;
    std::string error;
    const std::string path = std::string(HAULER_TEST_ASSETS) + "/" + hauler::drivingLinePath(level);
    // A failed read marks the test as failed but does not stop it; the caller still gets a line.
    EXPECT_TRUE(hauler::readDrivingLine(path, l, error)) << error;
    return l;
}

hauler::DrivingLine lineIntoFirstObstacle(int level) {
    hauler::DrivingLine l = levelLine(level);
    if (l.obstacles.empty() || l.points.empty()) return l;
    const Vec2 o = l.obstacles.front();
    size_t nearest = 0;
    for (size_t i = 0; i < l.points.size(); ++i)
        if (glm::length(l.points[i] - o) < glm::length(l.points[nearest] - o)) nearest = i;
    // Leave the line some way before the obstacle and head straight at it.
    size_t from = nearest;
    float run = 0;
    // Walks back by path length, not point count: with points 5 apart it stops four points
    // earlier, at 20. A short line stops at its first point.
    while (from > 0 && run < 18) {
        run += glm::length(l.points[from] - l.points[from - 1]);
        --from;
    }
    hauler::DrivingLine into;
    into.points.assign(l.points.begin(), l.points.begin() + (long)from + 1);
    const Vec2 a = l.points[from];
    const Vec2 dir = glm::normalize(o - a);
    // Starts at 2 because the point itself is already in, and runs past the obstacle so the line
    // does not end at it: from 18 away, the last point lies 10 beyond.
    for (float d = 2; d < glm::length(o - a) + 12; d += 2) into.points.push_back(a + dir * d);
    into.finish = into.points.back();
    into.obstacles = {o};
    return into;
}

}  // namespace level_e2e
