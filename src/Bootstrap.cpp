/*
 * Turns a RunOptions into a configured engine in one pass: log, assets and settings first, then
 * the store, seed, clock and platform, and last the type registries, physics and the game. A bad
 * data directory or clock text stops it with false and a message in error, leaving the earlier
 * steps applied.
 */
#include "Bootstrap.h"

#include <cstdlib>
#include <filesystem>

#include "GameTypes.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"

namespace fs = std::filesystem;

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty variable counts as unset, here and for HOME; with neither, the path is relative to
    // the working directory.
    if (xdg && *xdg) return (fs::path(xdg) / "hauler").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "hauler").string();
}

bool bootstrap(eng::Engine& e, const RunOptions& o, std::string& error) {
    e.log().setEcho(o.echoLog);
    e.resources().setRoot(o.assets);
    e.settings().loadFile((fs::path(o.assets) / "settings.json").string());
    // Runs after the file load and in list order, so a repeated key ends with its last value.
    for (auto& [k, v] : o.settings) e.settings().set(k, v);

    if (!o.dataDir.empty()) {
        std::error_code ec;
        fs::create_directories(o.dataDir, ec);
        if (ec) {
            error = "cannot create the data directory \"" + o.dataDir + "\": " + ec.message();
            return false;
        }
        e.log().openFile((fs::path(o.dataDir) / "hauler.log").string());
        e.prefs().open((fs::path(o.dataDir) / "prefs.db").string(), &e.log());
    } else {
        e.prefs().open("", &e.log());
    }

    e.random().setSeed(o.seed);
    if (!o.now.empty() && !e.clock().pin(o.now)) {
        error = "--now: expected a date-time like 2026-12-23T10:00:00, got \"" + o.now + "\"";
        return false;
    }
    e.platform().setScreenSize(o.screenW, o.screenH);
    // Each side falls back on its own: displayW 1920 and displayH 0 on a 1280 x 720 screen give
    // 1920 x 720.
    e.platform().setDisplaySize(o.displayW > 0 ? o.displayW : o.screenW, o.displayH > 0 ? o.displayH : o.screenH);
    e.platform().setCode(o.touch ? eng::PlatformCode::Phone : eng::PlatformCode::Desktop);
    e.input().setTouchMode(o.touch);

    eng::registerPhysicsTypes(e.types());
    eng::registerRenderTypes(e.types());
    registerGameTypes(e.types());
    e.setPhysics(eng::createPhysics(e));
    installGame(e);

    for (auto& [k, v] : o.prefInts) e.prefs().setInt(k, v);
    for (auto& [k, v] : o.prefFloats) e.prefs().setFloat(k, v);
    for (auto& [k, v] : o.prefStrings) e.prefs().setString(k, v);
    e.prefs().commit();
    return true;
}
