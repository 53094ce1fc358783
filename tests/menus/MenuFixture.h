#pragma once
// A headless engine on the real asset root for the menu scenes, with a
// pointer that clicks on overlay positions.
#include <string>
#include <vector>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "support/HeadlessFixture.h"

namespace menutest {

struct Options {
    std::vector<std::pair<std::string, std::string>> settings = {};
    std::vector<std::pair<std::string, int>> prefInts = {};
    std::vector<std::pair<std::string, std::string>> prefStrings = {};
    std::string now = "2026-12-23T10:00:00";
    int screenW = 1280, screenH = 720;
    bool touch = false;
    // Off: the bridge logs its ad moments instead of showing test ads, so
    // the screens can be read through those lines.
    bool desktopAds = false;
};

class MenuRun {
public:
    explicit MenuRun(const Options& o = {}) {
        testing_support::HeadlessOptions h;
        h.run.settings = o.settings;
        if (!o.desktopAds) h.run.settings.insert(h.run.settings.begin(), {"ads.desktop", "0"});
        h.run.prefInts = o.prefInts;
        h.run.prefStrings = o.prefStrings;
        h.run.now = o.now;
        h.run.screenW = o.screenW;
        h.run.screenH = o.screenH;
        h.run.touch = o.touch;
        run_ = std::make_unique<testing_support::Headless>(h);
    }
    eng::Engine& e() { return run_->e(); }
    testing_support::Headless& run() { return *run_; }
    void step(int n = 1) { run_->step(n); }
    void seconds(double s) { run_->stepSeconds(s); }

    // Loads a scene now and runs its first frame.
    void open(const std::string& scene) {
        ASSERT_TRUE(e().loadSceneNow(scene)) << scene;
        step();
    }

    // Pointer position (origin bottom-left) of a point of the overlay, seen
    // through the scene's main camera.
    eng::Vec2 screenOf(const std::string& objectPath) {
        eng::GameObject* o = object(objectPath);
        eng::Camera* cam = e().mainCamera();
        if (!o || !cam) {
            ADD_FAILURE() << "no object or camera for " << objectPath;
            return {0, 0};
        }
        eng::Vec3 s = cam->worldToScreenPoint(o->transform()->position());
        return {s.x, s.y};
    }
    // Press and release (one frame apart) at a pointer position.
    void clickAt(eng::Vec2 p) {
        auto& in = e().input();
        in.injectMouseMove(p);
        in.injectMouseButton(0, true);
        step();
        in.injectMouseButton(0, false);
        step();
    }
    void click(const std::string& objectPath) { clickAt(screenOf(objectPath)); }
    // Press over one point, release over another.
    void dragRelease(eng::Vec2 from, eng::Vec2 to) {
        auto& in = e().input();
        in.injectMouseMove(from);
        in.injectMouseButton(0, true);
        step();
        in.injectMouseMove(to);
        step();
        in.injectMouseButton(0, false);
        step();
    }
    void key(int code, int frames = 1) {
        e().input().injectKey(code, true);
        step(frames);
        e().input().injectKey(code, false);
        step();
    }

    // An object by its path from the root ("Menu/Exit Dialog"), active or not.
    eng::GameObject* object(const std::string& path) {
        for (auto& o : e().objects())
            if (o && !o->isDestroying() && o->path() == path) return o.get();
        return nullptr;
    }
    bool active(const std::string& path) {
        eng::GameObject* o = object(path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->activeInHierarchy();
    }
    template <class T> T* component(const std::string& path) {
        eng::GameObject* o = object(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    int pref(const std::string& k) { return e().prefs().getInt(k); }
    int countLog(const std::string& text) { return e().log().count(text); }
    // The level scene was loaded, or asked for when this asset root has no such scene.
    bool reached(const std::string& scene) {
        if (e().sceneName() == scene) return true;
        for (auto& l : e().log().entries())
            if (l.source == eng::LogSource::Engine && l.text.find("\"" + scene + "\"") != std::string::npos)
                return true;
        return false;
    }
    int platformCalls(const std::string& call, const std::string& arg) {
        int n = 0;
        for (auto& c : e().platform().calls())
            if (c.call == call && c.arg == arg) ++n;
        return n;
    }

private:
    std::unique_ptr<testing_support::Headless> run_;
};

}  // namespace menutest
