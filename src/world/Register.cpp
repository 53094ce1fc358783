#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "world/Arrow.h"
#include "world/ArrowCollider.h"
#include "world/ArrowMov.h"
#include "world/ArrowMovey.h"
#include "world/ArrowScript.h"
#include "world/Taffic.h"
#include "world/Targets.h"
#include "world/Trigger.h"
#include "world/TruckFollower.h"
#include "world/driveAuto.h"
#include "world/waypoints.h"

// Component types of this subsystem, by their scene-data names.
void register_world(eng::TypeRegistry& reg) {
    reg.add<waypoints>();
    reg.add<driveAuto>();
    reg.add<Taffic>();
    reg.add<Trigger>();
    reg.add<Targets>();
    reg.add<ArrowScript>();
    reg.add<ArrowCollider>();
    reg.add<Arrow>();
    reg.add<ArrowMov>();
    reg.add<ArrowMovey>();
    reg.add<TruckFollower>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_world(eng::Engine& e) {
    (void)e;
}
