#pragma once
// Back-ends the engine drives in its frame; each has a headless stand-in.
#include <string>

namespace eng {

class Engine;

class IRenderer {
public:
    virtual ~IRenderer() = default;
    // Draws every enabled camera by depth, then the GUI pass.
    virtual void render(Engine& e) = 0;
    virtual bool screenshot(Engine& e, const std::string& pngPath) = 0;
};

class IAudio {
public:
    virtual ~IAudio() = default;
    // Brings playing sources in line with the audio sources of the scene.
    virtual void update(Engine& e, double unscaledDt) = 0;
    virtual void clear() {}
};

}  // namespace eng
