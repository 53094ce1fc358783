#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "ui/MultiResSceneObject.h"
#include "ui/Multires.h"
#include "ui/MultiresolutionObject.h"
#include "ui/MyUtils.h"
#include "ui/UtilsGUITexture.h"

// Component types of this subsystem, by their scene-data names.
void register_ui(eng::TypeRegistry& reg) {
    reg.add<UtilsGUITexture>();
    reg.add<Multires>();
    reg.add<MultiresolutionObject>();
    reg.add<MultiResSceneObject>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_ui(eng::Engine& e) {
    MyUtils::bindInput(&e.input());
}
