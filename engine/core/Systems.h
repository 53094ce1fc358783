#pragma once
// Back-ends the engine drives in its frame; each has a headless stand-in.
#include <string>

namespace eng {

class Engine;

// What the last frame handed to the GPU (benchmarks and tests).
struct RenderStats {
    int draws = 0;        // draw calls of every pass
    int shadowDraws = 0;  // of those, into shadow maps
    long long triangles = 0;
    long long shadowTriangles = 0;
};

class IRenderer {
public:
    virtual ~IRenderer() = default;
    // Draws every enabled camera by depth, then the GUI pass.
    virtual void render(Engine& e) = 0;
    virtual bool screenshot(Engine& e, const std::string& pngPath) = 0;
    virtual RenderStats stats() const { return {}; }
};

class IAudio {
public:
    virtual ~IAudio() = default;
    // Brings playing sources in line with the audio sources of the scene.
    virtual void update(Engine& e, double unscaledDt) = 0;
    virtual void clear() {}
};

}  // namespace eng
