#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "ui/AnimationEventsScript.h"
#include "ui/CarRace.h"
#include "ui/DestroyObj.h"
#include "ui/MultiResSceneObject.h"
#include "ui/Multires.h"
#include "ui/MultiresolutionObject.h"
#include "ui/MyUtils.h"
#include "ui/ObjectRotation.h"
#include "ui/SoundManager.h"
#include "ui/UtilsGUITexture.h"
#include "ui/rotate_me.h"

// Component types of this subsystem, by their scene-data names.
void register_ui(eng::TypeRegistry& reg) {
    reg.add<UtilsGUITexture>();
    reg.add<Multires>();
    reg.add<MultiresolutionObject>();
    reg.add<MultiResSceneObject>();
    reg.add<DestroyObj>();
    reg.add<ObjectRotation>();
    reg.add<rotate_me>();
    reg.add<AnimationEventsScript>();
    reg.add<SoundManager>();
    reg.add<CarRace>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_ui(eng::Engine& e) {
    MyUtils::bindInput(&e.input());
}
