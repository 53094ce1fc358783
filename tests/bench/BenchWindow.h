#pragma once
// A window of the desktop platform (vsync off: the work, not the display's
// rate) with an engine on it, for the render benchmarks and the figure table.
#include <cstdio>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/platform/DesktopPlatform.h"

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

}  // namespace bench
