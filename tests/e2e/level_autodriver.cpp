#include "e2e/level_autodriver.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "support/HeadlessFixture.h"

namespace level_e2e {

using json = nlohmann::json;
using namespace eng;

namespace {

struct Line {
    std::vector<Vec2> points;
    Vec2 finish{0};
};

Line readLine(int level) {
    Line l;
    std::ifstream f(std::string(HAULER_TEST_FIXTURES) + "/levels/Level" + std::to_string(level) + ".line.json");
    json j = json::parse(f);
    for (auto& p : j["points"]) l.points.push_back({p[0].get<float>(), p[1].get<float>()});
    l.finish = {j["finish"][0].get<float>(), j["finish"][1].get<float>()};
    return l;
}

// Holds keys like a player would, remembering each change as a script event.
struct Keys {
    json& script;
    long long frame = 0;
    std::map<std::string, bool> held;
    Engine& e;
    void set(const std::string& k, bool down) {
        if (held[k] == down) return;
        held[k] = down;
        script.push_back({{"frame", frame}, {"key", k}, {"down", down}});
        e.input().injectKey(keyCode(k), down);
    }
};

float headingChange(const Line& l, size_t from, float ahead) {
    if (from + 1 >= l.points.size()) return 0;
    Vec2 d0 = glm::normalize(l.points[from + 1] - l.points[from]);
    float run = 0;
    size_t i = from + 1;
    while (i + 1 < l.points.size() && run < ahead) {
        run += glm::length(l.points[i + 1] - l.points[i]);
        ++i;
    }
    Vec2 d1 = glm::normalize(l.points[i] - l.points[i - 1]);
    return std::acos(std::clamp(glm::dot(d0, d1), -1.f, 1.f)) * math::kRad2Deg;
}

}  // namespace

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

DriveResult drive(const DriveOptions& o) {
    DriveResult r;
    testing_support::HeadlessOptions ho;
    ho.run.prefInts = {{"Level", o.level}, {"Truck", o.truck}};
    testing_support::Headless h(ho);
    Engine& e = h.e();
    if (!e.loadSceneNow("Level" + std::to_string(o.level))) return r;
    const Line line = readLine(o.level);
    Keys keys{r.script, 0, {}, e};
    size_t index = 0;

    for (long long f = 1; f <= o.maxFrames; ++f) {
        keys.frame = f;
        GameObject* truck = e.findWithTag("Truck");
        if (f >= o.startFrame && truck) {
            Transform* t = truck->transform();
            Rigidbody* rb = truck->getComponent<Rigidbody>();
            const Vec3 p3 = t->position();
            const Vec2 p{p3.x, p3.z};
            const Vec3 fw3 = t->forward();
            const Vec2 fw = glm::normalize(Vec2{fw3.x, fw3.z});
            const float v = rb ? glm::dot(rb->velocity(), fw3) : 0.f;
            if (!o.followLine) {
                keys.set("up", true);
            } else {
                // Progress along the line: the nearest point a little ahead.
                while (index + 1 < line.points.size() &&
                       glm::length(line.points[index + 1] - p) <= glm::length(line.points[index] - p) + 0.5f)
                    ++index;
                const float look = std::clamp(6.f + 0.6f * v, 7.f, 14.f);
                Vec2 target = line.points.back();
                for (size_t i = index; i < line.points.size(); ++i)
                    if (glm::length(line.points[i] - p) >= look) {
                        target = line.points[i];
                        break;
                    }
                const Vec2 to = target - p;
                // Positive: the target lies to the right (clockwise seen from above).
                const float cross = fw.y * to.x - fw.x * to.y;
                const float alpha = std::atan2(cross, glm::dot(fw, to));
                const float wheelbase = 4.f;
                float steer = std::atan(2 * wheelbase * std::sin(alpha) / look) * math::kRad2Deg;
                const float want = std::clamp(steer / 25.f, -1.f, 1.f);
                const float axis = e.input().getAxis("Horizontal");
                keys.set("right", want > axis + 0.08f);
                keys.set("left", want < axis - 0.08f);

                float cruise = 38 / 3.6f;
                if (headingChange(line, index, 30) > 30) cruise = 19 / 3.6f;
                if (glm::length(line.finish - p) < 35) cruise = 16 / 3.6f;
                keys.set("up", v < cruise - 0.5f);
                keys.set("space", v > cruise + 2.5f);
            }
        }
        Ref<GameObject> held(truck);  // the frame may replace the scene
        e.frame(h.dt());
        r.frames = f;
        if (r.finishFrame < 0 && held)
            if (auto* rb = held->getComponent<Rigidbody>(); rb && rb->isKinematic) {
                r.finishFrame = f;
                for (auto& obj : e.objects()) r.trashCansGone += obj->name == "Trash Can" && !obj->activeSelf();
            }
        if (r.firstHitFrame < 0 && e.prefs().getInt("shake") == 1) r.firstHitFrame = f;
        if (r.endFrame < 0 && !e.prefs().getString("GameOver").empty()) r.endFrame = f;
        if (r.endFrame >= 0 && f >= r.endFrame + o.stopAfterEnd) break;
    }
    r.outcome = e.prefs().getString("GameOver");
    return r;
}

}  // namespace level_e2e
