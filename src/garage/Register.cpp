#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "garage/FreeCashScript.h"
#include "garage/TruckSelectionScript.h"
#include "garage/VehicleSelection.h"
#include "garage/VehicleSelectionController.h"

// Component types of this subsystem, by their scene-data names.
void register_garage(eng::TypeRegistry& reg) {
    reg.add<TruckSelectionScript>();
    reg.add<VehicleSelection>();
    reg.add<VehicleSelectionController>();
    reg.add<FreeCashScript>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_garage(eng::Engine& e) {
    (void)e;
}
