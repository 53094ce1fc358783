#pragma once
// A window of the desktop platform (vsync off: the work, not the display's
// rate) with an engine on it, for the render benchmarks and the figure table.
#include <time.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Renderer.h"

namespace bench {

struct Window {
    eng::DesktopPlatform* desk = nullptr;
    std::unique_ptr<eng::Engine> e;
    bool ok = false;
    Window() {
        auto p = std::make_unique<eng::DesktopPlatform>();
        desk = p.get();
        e = std::make_unique<eng::Engine>(std::move(p));
        e->log().setEcho(false);
        eng::DesktopOptions o;
        o.vsync = false;
        std::string err;
        ok = desk->open(o, &err);
        if (!ok) std::fprintf(stderr, "no window: %s\n", err.c_str());
    }
};

inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A renderer that counts the main thread's CPU time of each render call.
class TimedRenderer : public eng::IRenderer {
public:
    explicit TimedRenderer(std::unique_ptr<eng::IRenderer> r) : inner_(std::move(r)) {}
    void render(eng::Engine& e) override {
        const double t0 = threadCpuMs();
        inner_->render(e);
        last = threadCpuMs() - t0;
    }
    bool screenshot(eng::Engine& e, const std::string& p) override { return inner_->screenshot(e, p); }
    eng::RenderStats stats() const override { return inner_->stats(); }
    double last = 0;

private:
    std::unique_ptr<eng::IRenderer> inner_;
};

}  // namespace bench
