// The reference start of the start-up figure: the same window and GL
// context the game opens (the engine's desktop platform), one clear and one
// swap, then exit. Linked like the game, so both load the same libraries.
#include <epoxy/gl.h>

#include <cstdio>

#include "engine/platform/DesktopPlatform.h"

int main() {
    eng::DesktopPlatform desk;
    eng::DesktopOptions o;
    o.width = 1280;
    o.height = 720;
    std::string err;
    if (!desk.open(o, &err)) {
        std::fprintf(stderr, "bare window: %s\n", err.c_str());
        return 1;
    }
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    desk.swapBuffers();
    glFinish();
    return 0;
}
