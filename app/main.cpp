// hauler: the game, and with --headless the test and tooling runner.
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Bootstrap.h"
#include "DataRoot.h"
#include "InputScript.h"
#include "ghost/SessionRecorder.h"
#include "level/Autopilot.h"
#include "engine/ads/AdRuntime.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Value.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Renderer.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Turns the command line into one Args value and runs the game from it, either headless at a fixed
// frame time or in a window paced by the desktop clock. Both runs prepare a replay first, then
// bootstrap the engine, hand it to the session recorder, read the input script and enter the start
// scene. Each frame then applies script events, lets the autopilot act if asked, takes its length
// from the session and steps the engine. At the end come the screenshot, the dump, the session's
// verdict, which becomes the exit status, and the closing of the preferences.
struct Args {
    RunOptions run;
    bool headless = false;
    std::string scene;
    // Negative means no limit. The parser accepts only 0 and up, so -1 also tells that --frames
    // was not given.
    long long frames = -1;
    double dt = 1.0 / 60.0;
    // An empty path here, or in record and replay, means the option was not asked for.
    std::string input, dump, screenshot;
    bool fullscreen = false;
    bool autopilot = false;
    std::string record, replay;
};

const char* kUsage =
    "usage: hauler [--headless] [--scene NAME] [--data-dir DIR] [--assets DIR]\n"
    "              [--set K=V]... [--pref-int K=V]... [--pref-float K=V]... [--pref-string K=V]...\n"
    "              [--screen WxH] [--display WxH] [--touch] [--seed N] [--now YYYY-MM-DDTHH:MM:SS]\n"
    "              [--frames N] [--dt S] [--input FILE] [--dump FILE] [--screenshot FILE] [--fullscreen]\n"
    "              [--autopilot] [--record FILE] [--replay FILE] [--version] [--help]\n"
    "Headless runs go on until the game quits or N frames ran (60 when only --screenshot is given).\n";

// What each option does, a line each (printed by --help after the usage).
const char* kOptionHelp =
    "  --headless           run without window or sound at a fixed frame time (tests, tools)\n"
    "  --scene NAME         start in this scene instead of \"Splash\"\n"
    "  --data-dir DIR       keep the preference store and the log in DIR\n"
    "  --assets DIR         read scenes, settings and art from DIR\n"
    "  --set K=V            override the setting K of settings.json with V\n"
    "  --pref-int K=V       store the whole number V under the preference K before the start\n"
    "  --pref-float K=V     store the number V under the preference K before the start\n"
    "  --pref-string K=V    store the text V under the preference K before the start\n"
    "  --screen WxH         size of the window, or of the headless screen, in pixels\n"
    "  --display WxH        size the game reports for the whole display\n"
    "  --touch              phone mode: the mouse is the first finger, on-screen controls drive\n"
    "  --seed N             seed of the game's random numbers\n"
    "  --now YYYY-MM-DDTHH:MM:SS  pin the game's clock to this local date and time\n"
    "  --frames N           stop after N frames\n"
    "  --dt S               headless frame time in seconds (default 1/60)\n"
    "  --input FILE         play the keys, clicks, touches and host messages of a script\n"
    "  --dump FILE          write scene objects, fields, preferences and log as JSON at the end\n"
    "  --screenshot FILE    write the last frame as a PNG\n"
    "  --fullscreen         open the window full screen\n"
    "  --autopilot          the game drives the truck of every level along its course by itself\n"
    "  --record FILE        write the session's inputs to FILE at the end, to replay it\n"
    "  --replay FILE        play a recorded session back; exit status 3 when it no longer ends the same\n"
    "  --version            print the version and stop\n"
    "  --help, -h           print this help and stop\n";

#ifndef HAULER_VERSION
// Has to stay a string literal, because rendererOptions joins it to another literal at compile
// time.
#define HAULER_VERSION "0.0.0"
#endif

// Ends the process with status 2 without unwinding the stack, so a caller's local engine is not
// destroyed. As it never returns, code after a failed check can rely on the parsed values being
// set.
[[noreturn]] void bad(const std::string& why) {
    std::fprintf(stderr, "hauler: %s\n%s", why.c_str(), kUsage);
    std::exit(2);
}

// Splits at the first '=', so the value may hold more of them: "a=b=c" gives "a" and "b=c". An
// empty value is accepted, an empty key is not.
bool splitKV(const std::string& s, std::string& k, std::string& v) {
    size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    k = s.substr(0, eq);
    v = s.substr(eq + 1);
    return true;
}

// The extra %c catches trailing text: "800x600" converts three items and passes, "800x600p"
// converts four and fails. The outputs may be written even on failure, which is harmless only
// because callers then exit.
bool parseSize(const std::string& s, int& w, int& h) {
    char x = 0, tail = 0;
    return std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &tail) == 3 && (x == 'x' || x == 'X') && w > 0 && h > 0 &&
           w <= 16384 && h <= 16384;
}

// Finite numbers only: "inf", "nan" and overflowing text are refused.
bool parseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older ERANGE
    // would otherwise refuse a good number.
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == 0 && errno != ERANGE && std::isfinite(out);
}

bool parseWhole(const std::string& s, long long lo, long long hi, long long& out) {
    // strtoll skips leading white space and reads empty text as 0 with nothing left over, so both
    // are turned away before the call. A leading sign still passes.
    if (s.empty() || std::isspace((unsigned char)s[0])) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return end && *end == 0 && errno != ERANGE && out >= lo && out <= hi;
}

// A preference key and text value: valid UTF-8, as the store and the dump hold text.
bool prefText(const std::string& opt, std::string& k, std::string& v) {
    if (!splitKV(opt, k, v)) return false;
    return eng::validUtf8(k) && eng::validUtf8(v);
}

// Walks the arguments once from left to right. A repeated single-valued option keeps its last
// value, while --set and the --pref options add up in order. The two directory defaults go in
// first so that options can replace them.
Args parseArgs(int argc, char** argv) {
    Args a;
    a.run.assets = hauler::findDataRoot(hauler::executableDir(argv[0]));
    a.run.dataDir = defaultDataDir();
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        // Moves i on, so it must be called just once for each value. It takes whatever follows,
        // even another option: "--scene --touch" asks for a scene named "--touch".
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) bad(o + " needs a value");
            return argv[++i];
        };
        std::string k, v;
        double d;
        long long n;
        if (o == "--headless") a.headless = true;
        else if (o == "--touch") a.run.touch = true;
        else if (o == "--fullscreen") a.fullscreen = true;
        else if (o == "--autopilot") a.autopilot = true;
        else if (o == "--record") a.record = next();
        else if (o == "--replay") a.replay = next();
        else if (o == "--scene") a.scene = next();
        else if (o == "--data-dir") {
            a.run.dataDir = next();
            if (a.run.dataDir.empty()) bad("--data-dir expects a directory");
        }
        else if (o == "--assets") a.run.assets = next();
        else if (o == "--set") {
            if (!splitKV(next(), k, v)) bad("--set expects KEY=VALUE");
            a.run.settings.push_back({k, v});
        } else if (o == "--pref-int") {
            // The order matters: prefText fills v before parseWhole reads it. The 32-bit bounds
            // make the later cast to int lossless.
            if (!prefText(next(), k, v) || !parseWhole(v, INT32_MIN, INT32_MAX, n))
                bad("--pref-int expects KEY=INTEGER (32-bit)");
            a.run.prefInts.push_back({k, (int)n});
        } else if (o == "--pref-float") {
            // The size is tested as a double before narrowing: 1e39 is a finite double but lies
            // beyond the largest float.
            if (!prefText(next(), k, v) || !parseNumber(v, d) || std::fabs(d) > FLT_MAX)
                bad("--pref-float expects KEY=NUMBER (finite, 32-bit)");
            a.run.prefFloats.push_back({k, (float)d});
        } else if (o == "--pref-string") {
            if (!prefText(next(), k, v)) bad("--pref-string expects KEY=TEXT (UTF-8)");
            a.run.prefStrings.push_back({k, v});
        } else if (o == "--screen") {
            if (!parseSize(next(), a.run.screenW, a.run.screenH)) bad("--screen expects WIDTHxHEIGHT");
        } else if (o == "--display") {
            if (!parseSize(next(), a.run.displayW, a.run.displayH)) bad("--display expects WIDTHxHEIGHT");
        } else if (o == "--seed") {
            // The lower bound of 0 keeps the cast to unsigned from turning a negative seed into a
            // huge one.
            if (!parseWhole(next(), 0, LLONG_MAX, n)) bad("--seed expects a whole number");
            a.run.seed = (unsigned long long)n;
        } else if (o == "--now") a.run.now = next();
        else if (o == "--frames") {
            if (!parseWhole(next(), 0, LLONG_MAX, n)) bad("--frames expects a whole number");
            a.frames = n;
        } else if (o == "--dt") {
            if (!parseNumber(next(), d) || !(d > 0) || d > 10) bad("--dt expects seconds above 0");
            a.dt = d;
        } else if (o == "--input") a.input = next();
        else if (o == "--dump") a.dump = next();
        else if (o == "--screenshot") a.screenshot = next();
        else if (o == "--help" || o == "-h") {
            // Takes effect as soon as it is reached: a bad option before it still fails, and those
            // after it are not looked at.
            std::fputs(kUsage, stdout);
            std::fputs(kOptionHelp, stdout);
            std::exit(0);
        } else if (o == "--version") {
            std::printf("hauler %s\n", HAULER_VERSION);
            std::exit(0);
        } else bad("unknown option " + o);
    }
    return a;
}

// Shader programs are kept beside the store, for this version of the game.
eng::GLRendererOptions rendererOptions(const Args& a) {
    eng::GLRendererOptions o;
    // With an empty data directory the cache directory keeps the renderer's own default.
    if (!a.run.dataDir.empty()) o.programCacheDir = (fs::path(a.run.dataDir) / "shaders").string();
    o.buildId = "hauler " HAULER_VERSION;
    return o;
}

void writeDump(eng::Engine& e, const std::string& path) {
    // Parsed again only to be written out indented by one space per level.
    json d = json::parse(e.dumpJson());
    std::ofstream f(path);
    if (!f) {
        // A failed dump is reported but leaves the exit status as it was.
        std::fprintf(stderr, "hauler: cannot write the dump \"%s\"\n", path.c_str());
        return;
    }
    f << d.dump(1) << "\n";
}

int runHeadless(Args& a) {
    // A screenshot without a frame count shows the scene after one second.
    if (a.frames < 0 && !a.screenshot.empty()) a.frames = 60;
    auto platform = std::make_unique<eng::HeadlessPlatform>();
    eng::Engine e(std::move(platform));
    std::string err;
    std::vector<hauler::ScriptEvent> script;
    hauler::SessionRecorder session;
    try {
        // Has to run before bootstrap and before the scene name is used, since it is handed both
        // the run options and the scene.
        if (!a.replay.empty() && !session.prepareReplay(a.replay, a.run, a.scene, err)) bad(err);
        if (!bootstrap(e, a.run, err)) bad(err);
        session.afterBootstrap(e, a.run, a.scene.empty() ? "Splash" : a.scene);
        if (!a.input.empty() && !hauler::loadInputScript(a.input, script, err)) {
            std::fprintf(stderr, "hauler: %s\n", err.c_str());
            return 2;
        }
        if (!a.screenshot.empty()) {
            std::string why;
            // The context must exist before the GL renderer is created, and has the size of the
            // headless screen.
            if (!eng::createOffscreenContext(a.run.screenW, a.run.screenH, &why)) {
                std::fprintf(stderr, "hauler: --screenshot needs a GL context: %s\n", why.c_str());
                return 2;
            }
            e.setRenderer(eng::createGLRenderer(e, rendererOptions(a)));
            // Only the last frame is looked at: it alone is drawn.
            e.setDrawFrames(false);
        }
        // Silent audio still advances the sources, so game code that waits for a clip to end goes
        // on working.
        e.setAudio(eng::createSilentAudio());
        // The same fallback name was given to the session above; the two must stay equal.
        std::string start = a.scene.empty() ? "Splash" : a.scene;
        if (!e.loadSceneNow(start)) {
            std::fprintf(stderr, "hauler: no scene \"%s\" (looked for %s)\n", start.c_str(), e.sceneFile(start).c_str());
            return 2;
        }
    } catch (const eng::DataError& ex) {
        std::fprintf(stderr, "hauler: %s\n", ex.what());
        return 2;
    }
    // Index of the first script event not yet applied, carried from frame to frame.
    size_t next = 0;
    hauler::Autopilot pilot(e);
    for (long long f = 1; a.frames < 0 || f <= a.frames; ++f) {
        // The engine's count covers frames already run, so one more names the frame about to
        // start.
        next = hauler::applyInputScript(e, script, next, (long long)e.frameCount() + 1);
        if (a.autopilot) pilot.beforeFrame();
        // The session may replace the frame time; a negative one means stop, before another frame
        // is run.
        double dt = session.beforeFrame(e, a.dt);
        if (dt < 0) break;
        e.frame(dt);
        session.afterFrame(e);
        if (e.quitRequested()) break;
    }
    // Without --screenshot a headless run has no renderer at all.
    if (!a.screenshot.empty() && e.renderer()) {
        if (!e.renderer()->screenshot(e, a.screenshot)) std::fprintf(stderr, "hauler: could not write %s\n", a.screenshot.c_str());
    }
    if (!a.dump.empty()) writeDump(e, a.dump);
    // The dump and the session both take the engine, so the preferences are closed only after
    // them.
    int status = session.finish(e, a.record);
    e.prefs().close();
    return status;
}

int runWindowed(Args& a) {
    auto platform = std::make_unique<eng::DesktopPlatform>();
    // The engine takes ownership of the platform, so this plain pointer is valid only while e
    // lives.
    eng::DesktopPlatform* desk = platform.get();
    eng::Engine e(std::move(platform));
    std::string err;
    std::vector<hauler::ScriptEvent> script;
    hauler::SessionRecorder session;
    std::string start;
    try {
        if (!a.replay.empty() && !session.prepareReplay(a.replay, a.run, a.scene, err)) bad(err);
        if (!bootstrap(e, a.run, err)) bad(err);
        start = a.scene.empty() ? "Splash" : a.scene;
        session.afterBootstrap(e, a.run, start);
        if (!a.input.empty() && !hauler::loadInputScript(a.input, script, err)) {
            std::fprintf(stderr, "hauler: %s\n", err.c_str());
            return 2;
        }
    } catch (const eng::DataError& ex) {
        std::fprintf(stderr, "hauler: %s\n", ex.what());
        return 2;
    }
    // Opening the window and its GL context takes as long as reading the
    // first scene (its files, images and sounds) and opening the audio
    // device, and they share nothing: the scene is made ready on a second
    // thread meanwhile. Nothing else touches the engine until it is back.
    // The session keeps the sizes it starts with (the options' or a recording's).
    const int screenW = e.platform().screenWidth(), screenH = e.platform().screenHeight();
    const int displayW = e.platform().displayWidth(), displayH = e.platform().displayHeight();
    std::unique_ptr<eng::IAudio> audio;
    // Everything is captured by reference. The future is declared after those locals, and its
    // destructor waits for the task, so an early exit cannot leave the thread with dead variables.
    // An exception thrown inside is kept and comes out of get().
    auto ready = std::async(std::launch::async, [&] {
        auto scene = e.prepareScene(start);
        audio = eng::createOpenALAudio(e);
        return scene;
    });
    eng::DesktopOptions opt;
    opt.width = a.run.screenW;
    opt.height = a.run.screenH;
    opt.fullscreen = a.fullscreen;
    opt.touch = a.run.touch;
    // Failure is only noted here, because the other thread is still using the engine. If the scene
    // is bad too, its error is the one reported, with status 2 instead of 1.
    const bool opened = desk->open(opt, &err);
    std::shared_ptr<eng::PreparedScene> scene;
    try {
        scene = ready.get();
    } catch (const eng::DataError& ex) {
        std::fprintf(stderr, "hauler: %s\n", ex.what());
        return 2;
    }
    // Waits until the loading thread is done, as the log belongs to the engine.
    desk->setLog(&e.log());
    if (!opened) {
        std::fprintf(stderr, "hauler: cannot open the window: %s\n", err.c_str());
        return 1;
    }
    if (!scene) {
        std::fprintf(stderr, "hauler: no scene \"%s\"\n", start.c_str());
        return 2;
    }
    // Puts back the sizes read before the window opened, whatever size it really got.
    e.platform().setScreenSize(screenW, screenH);
    e.platform().setDisplaySize(displayW, displayH);
    try {
        e.setRenderer(eng::createGLRenderer(e, rendererOptions(a)));
        e.setAudio(std::move(audio));
        e.enterScene(start, scene);
        // Its parsed file and build records are not needed once it is in.
        scene.reset();
    } catch (const eng::DataError& ex) {
        std::fprintf(stderr, "hauler: %s\n", ex.what());
        return 2;
    }
    size_t next = 0;
    hauler::Autopilot pilot(e);
    // The result is dropped on purpose: this restarts the measurement so loading time does not
    // count towards the first frame.
    desk->frameTime();
    while (desk->pumpEvents(e)) {
        // Comes after the real events were pumped, so scripted input is applied on top of them.
        next = hauler::applyInputScript(e, script, next, (long long)e.frameCount() + 1);
        if (a.autopilot) pilot.beforeFrame();
        double dt = session.beforeFrame(e, desk->frameTime());
        if (dt < 0) break;
        e.frame(dt);
        session.afterFrame(e);
        desk->swapBuffers();
        if (e.quitRequested()) break;
        // Tested after the frame: with a limit of 3, the loop ends once the engine's count reaches
        // 3.
        if (a.frames >= 0 && (long long)e.frameCount() >= a.frames) break;
    }
    if (!a.screenshot.empty() && e.renderer()) e.renderer()->screenshot(e, a.screenshot);
    if (!a.dump.empty()) writeDump(e, a.dump);
    int status = session.finish(e, a.record);
    e.prefs().close();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // One heap for all threads, and big blocks straight from the system and
    // back: otherwise the loading threads' and the GL driver's arenas keep
    // what they freed, about 10 MB of a level's peak.
    mallopt(M_ARENA_MAX, 1);
    // Blocks of 131072 bytes and up are mapped separately. Setting the threshold by hand also
    // stops glibc from raising it as such blocks are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    eng::preferGlDriverThread();
    Args a = parseArgs(argc, argv);
    return a.headless ? runHeadless(a) : runWindowed(a);
}
