// The frame-budget table: each figure measured several times in one go and
// printed with its median and spread. Render figures are ratios to a bare
// clear-and-swap frame measured in the same process (this machine is shared
// and noisy; absolute times move from run to run), the start-up a ratio to
// a bare window start built by the project. Figures, never pass/fail.
//   hauler_bench_table HAULER BARE_WINDOW [RUNS]
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Bootstrap.h"
#include "bench/BenchWindow.h"
#include "engine/core/Engine.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Renderer.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

using bench::TimedRenderer;
using bench::Window;

double bareFrameMs() {
    Window w;
    if (!w.ok) return 0;
    std::vector<double> t;
    for (int i = 0; i < 360; ++i) {
        const double t0 = nowMs();
        glClearColor(0.2f, 0.3f, 0.4f, 1);
        // Stencil too, as the game clears: a packed depth-stencil buffer
        // cleared without it is filled pixel by pixel by a software driver,
        // which would make the reference slower than a bare frame is.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        w.desk->swapBuffers();
        glFinish();
        if (i >= 60) t.push_back(nowMs() - t0);
    }
    return median(t);
}

struct LevelFrame {
    double frameMs = 0, renderCpuMs = 0;
};

// Whole frames (logic, physics, render submission, swap, the rasteriser
// finishing) of a level at 1280x720, after its first frames (uploads,
// glyphs, static batches).
LevelFrame levelFrame(const std::string& scene, const std::string& dataDir) {
    LevelFrame out;
    Window w;
    if (!w.ok) return out;
    RunOptions o;
    o.assets = HAULER_TEST_ASSETS;
    o.dataDir = dataDir;
    o.echoLog = false;
    const int level = std::atoi(scene.c_str() + 5);
    o.prefInts = {{"Level", level}, {"Truck", 2}};
    std::string err;
    if (!bootstrap(*w.e, o, err) || !w.e->loadSceneNow(scene)) return out;
    w.e->platform().setScreenSize(w.desk->screenWidth(), w.desk->screenHeight());
    auto timed = std::make_unique<TimedRenderer>(createGLRenderer(*w.e));
    TimedRenderer* tr = timed.get();
    w.e->setRenderer(std::move(timed));
    std::vector<double> frame, cpu;
    for (int i = 0; i < 190; ++i) {
        const double t0 = nowMs();
        w.e->frame(1.0 / 60);
        w.desk->swapBuffers();
        glFinish();
        if (i >= 40) {
            frame.push_back(nowMs() - t0);
            cpu.push_back(tr->last);
        }
    }
    out.frameMs = median(frame);
    out.renderCpuMs = median(cpu);
    return out;
}

// Runs a program to its end: wall time in ms, peak resident set in kB.
double runProcess(const std::vector<std::string>& args, long* maxRssKb = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double t0 = nowMs();
    pid_t pid = fork();
    if (pid == 0) {
        if (FILE* f = std::freopen("/dev/null", "w", stderr)) (void)f;
        if (FILE* f = std::freopen("/dev/null", "w", stdout)) (void)f;
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    const double ms = nowMs() - t0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "%s failed\n", args[0].c_str());
    if (maxRssKb) *maxRssKb = ru.ru_maxrss;
    return ms;
}

// The level scene with the most objects: the heaviest to simulate.
std::string heaviestLevel() {
    std::string best = "Level1";
    uintmax_t bestSize = 0;
    std::error_code ec;
    for (auto& f : fs::directory_iterator(std::string(HAULER_TEST_ASSETS) + "/scenes", ec)) {
        const std::string n = f.path().stem().string();
        if (n.rfind("Level", 0) != 0 || n.size() < 6 || !std::isdigit(static_cast<unsigned char>(n[5]))) continue;
        if (f.file_size() > bestSize) bestSize = f.file_size(), best = n;
    }
    return best;
}

double prefsCommitUs(const std::string& dir) {
    Prefs p;
    p.open(dir + "/bench-prefs.db", nullptr);
    int v = 0;
    auto batch = [&](int n) {
        const double t0 = nowMs();
        for (int i = 0; i < n; ++i) {
            ++v;
            for (int k = 0; k < 10; ++k) p.setInt("key" + std::to_string(k), v);
            p.commit();
        }
        return (nowMs() - t0) * 1000 / n;
    };
    batch(200);
    std::vector<double> t;
    for (int i = 0; i < 9; ++i) t.push_back(batch(300));
    p.close();
    return median(t);
}

struct Row {
    std::string name, unit, target;
    std::function<bool(double)> met;
    std::vector<double> values;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hauler_bench_table HAULER BARE_WINDOW [RUNS]\n");
        return 2;
    }
    const std::string hauler = argv[1], bare = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string dir = (fs::temp_directory_path() / ("hauler-table-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    const std::string heavy = heaviestLevel();
    const int heavyN = std::atoi(heavy.c_str() + 5);
    // The autopilot drives the course after the intro, through the traffic, as
    // a player would (a held accelerator soon gets stuck, and a stopped clock
    // is not driving).
    const long long introFrames = 1045, driveFrames = 3600;

    std::vector<Row> rows = {
        {"main-thread CPU of a rendered Level3 frame (render only)", "ms", "<= 1.0", [](double v) { return v <= 1.0; }, {}},
        {"whole Level1 frame / bare frame", "x", "<= 4", [](double v) { return v <= 4; }, {}},
        {"whole Level2 frame / bare frame", "x", "<= 4", [](double v) { return v <= 4; }, {}},
        {"whole Level3 frame / bare frame", "x", "<= 4", [](double v) { return v <= 4; }, {}},
        {"start to the first main-menu frame / bare window start", "x", "<= 2.5", [](double v) { return v <= 2.5; }, {}},
        {"peak RSS of a rendered level (Level3)", "MB", "<= 150", [](double v) { return v <= 150; }, {}},
        {"headless simulation of " + heavy + ", driving", "x real time", ">= 400", [](double v) { return v >= 400; }, {}},
        {"preference commit of 10 changed keys", "us", "<= 20", [](double v) { return v <= 20; }, {}},
        {"bare clear-and-swap frame (reference)", "ms", "", nullptr, {}},
        {"bare window start (reference)", "ms", "", nullptr, {}},
    };
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run, runs);
        const double bareMs = bareFrameMs();
        LevelFrame lf[3];
        for (int l = 0; l < 3; ++l) lf[l] = levelFrame("Level" + std::to_string(l + 1), dir + "/render");
        rows[0].values.push_back(lf[2].renderCpuMs);
        for (int l = 0; l < 3; ++l) rows[1 + l].values.push_back(bareMs > 0 ? lf[l].frameMs / bareMs : 0);

        std::vector<double> game, window;
        for (int i = 0; i < 3; ++i) {
            game.push_back(runProcess({hauler, "--scene", "Main Menu", "--frames", "1", "--data-dir", dir + "/start"}));
            window.push_back(runProcess({bare}));
        }
        rows[4].values.push_back(median(game) / median(window));

        long rss = 0;
        runProcess({hauler, "--scene", "Level3", "--pref-int", "Level=3", "--pref-int", "Truck=2", "--frames", "240",
                    "--data-dir", dir + "/rss"},
                   &rss);
        rows[5].values.push_back(rss / 1024.0);

        auto headless = [&](long long frames) {
            return runProcess({hauler, "--headless", "--scene", heavy, "--pref-int", "Level=" + std::to_string(heavyN),
                               "--pref-int", "Truck=2", "--frames", std::to_string(frames), "--autopilot",
                               "--data-dir", dir + "/headless"});
        };
        // The load and the intro are timed apart and taken off: the driving alone.
        const double before = headless(introFrames), all = headless(introFrames + driveFrames);
        rows[6].values.push_back(all > before ? driveFrames / 60.0 / ((all - before) / 1000) : 0);
        rows[7].values.push_back(prefsCommitUs(dir));
        rows[8].values.push_back(bareMs);
        rows[9].values.push_back(median(window));
    }
    std::printf("\n%-58s %10s %21s %10s  %s\n", "figure", "median", "spread (min - max)", "target", "");
    for (const Row& r : rows) {
        const auto [lo, hi] = std::minmax_element(r.values.begin(), r.values.end());
        const double m = median(r.values);
        char spread[64];
        std::snprintf(spread, sizeof spread, "%.2f - %.2f", *lo, *hi);
        std::printf("%-58s %10.2f %21s %10s  %s %s\n", r.name.c_str(), m, spread, r.target.c_str(), r.unit.c_str(),
                    r.met ? (r.met(m) ? "met" : "NOT MET") : "");
    }
    std::printf("(%d runs; 1280x720; render figures against the bare frame of the same run)\n", runs);
    // The game lets Mesa shade and bin on the driver's own thread; the first
    // row is then what the main thread itself spends. mesa_glthread=false in
    // the environment measures the driver's work on the main thread too.
    const char* glthread = std::getenv("mesa_glthread");
    std::printf("(mesa_glthread=%s)\n", glthread ? glthread : "unset");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
