#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "vehicle/CarDamage.h"
#include "vehicle/Cargo.h"
#include "vehicle/DriveScript.h"
#include "vehicle/SkidMarks.h"
#include "vehicle/Trailer.h"
#include "vehicle/skidSound.h"
#include "vehicle/wheelposition.h"

// Component types of this subsystem, by their scene-data names.
void register_vehicle(eng::TypeRegistry& reg) {
    reg.add<DriveScript>();
    reg.add<Trailer>();
    reg.add<Cargo>();
    reg.add<wheelposition>();
    reg.add<skidSound>();
    reg.add<SkidMarks>();
    reg.add<CarDamage>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_vehicle(eng::Engine& e) {
    (void)e;
}
