#pragma once
// The GL backend of the renderer. Needs a current GL 3.3 core context (the
// desktop window or createOffscreenContext) when it is created and used.
#include <memory>
#include <string>

#include "engine/core/Systems.h"

namespace eng {

class Engine;
class TypeRegistry;

// Draws every enabled camera by depth (clear, viewport, culling mask; sky,
// lit meshes with a shadow map, sprites, text meshes), then the canvases,
// the screen-space textures and the GUI pass into the default framebuffer
// at the platform's screen size. screenshot() renders the current state once
// more into an offscreen target of the same size and writes it as PNG.
struct GLRendererOptions {
    // Where linked shader programs are kept from run to run ("" = nowhere),
    // and the build they belong to: entries of another build are rebuilt.
    std::string programCacheDir;
    std::string buildId;
};
std::unique_ptr<IRenderer> createGLRenderer(Engine& e, const GLRendererOptions& options = {});

// Component types that live in the render module (the demo's spinner).
void registerRenderTypes(TypeRegistry& reg);

}  // namespace eng
