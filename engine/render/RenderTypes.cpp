/*
 * Adds the render module's two demo component types to the registry the caller passes.
 */
#include "engine/core/TypeRegistry.h"
#include "engine/render/DemoGuiSpinner.h"
#include "engine/render/DemoScreenAnchor.h"
#include "engine/render/Renderer.h"

namespace eng {

void registerRenderTypes(TypeRegistry& reg) {
    reg.add<DemoGuiSpinner>();
    reg.add<DemoScreenAnchor>();
}

}  // namespace eng
