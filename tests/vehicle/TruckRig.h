#pragma once
// One real truck on a small scene (a road, the HUD), driven by its fields:
// the base of the vehicle behaviour tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"
#include "vehicle/DriveScript.h"

namespace vehicle_test {

struct RigOptions {
    int truck = 1;
    float slopeDegrees = 0;   // the road tilts about x: positive climbs towards +z
    std::string extra;        // more scene objects, each starting with ","
    float startY = 3.3f;      // the tallest truck's ride height: the others drop onto their springs
                              // (0: the truck's own ride height, as the levels place it)
    std::string templatePath;  // "": the plain truck, "Trucks/Truck<n>"
    bool touch = true;        // phone controls: the keyboard leaves the fields alone
};

// Height of a truck's root over the road at rest, as the level generator places it.
float rideHeight(int truck);

class TruckRig {
public:
    explicit TruckRig(const RigOptions& o);
    testing_support::Headless h;
    DriveScript* ds = nullptr;
    eng::Rigidbody* rb = nullptr;
    eng::GameObject* truck = nullptr;

    eng::WheelCollider* wheel(int i) { return ds->GetCollider(i); }
    eng::Vec3 position() { return truck->transform()->position(); }
    eng::Transform* part(const std::string& path) { return truck->transform()->find(path); }
    void seconds(double s) { h.stepSeconds(s); }
};

}  // namespace vehicle_test
