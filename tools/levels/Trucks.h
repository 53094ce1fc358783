#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Json.h"

namespace lv {

enum class TruckKind { Van, Box, Dump, Tanker, Flatbed, Tractor };

// Wheel centres hang this far below the truck's root at rest.
inline constexpr double kWheelDrop = 0.5;

struct TruckDef {
    int n;
    std::string paint;
    TruckKind kind;
    double length, width, cabLength, cabHeight;
    double radius, wheelbase, mass, topSpeed;
    double enginePower;  // 0: the controller's own value by truck number

    // The engine power the controller ends up with for this truck.
    double power() const {
        if (enginePower > 0) return enginePower;
        switch (n) { case 1: return 60; case 2: return 66; default: return 84; }
    }
    // Launch acceleration aimed at, m/s^2: lighter trucks pull harder.
    double launch() const { return 2.0 - 0.07 * (n - 1); }
    // Torque gains that turn the controller's numbers into newton-metres.
    double motorGain() const { return mass * launch() * radius / (2 * power()); }
    double brakeGain() const { return 6.0 * radius / 0.4; }
};

std::vector<TruckDef> truckDefs();
// Height of the truck's root above its chassis centre.
double truckLift(const TruckDef& d);
// Height of the truck's root above the road at rest.
double truckRideHeight(const TruckDef& d);
// The skid-sound copy the wheels spawn (a template).
inline constexpr char kSkidSoundPath[] = "Trucks/SkidSound";
J skidSoundTemplate();
// Path of the truck's panelled cab mesh, and the meshes to write as (path without ".mesh.json", document).
std::string cabMeshPath(const TruckDef& d);
std::vector<std::pair<std::string, J>> truckMeshes(const TruckDef& d);
// A box of the given size centred on its origin, each face cut into n x n panels.
J panelBox(V3 size, int n);

struct TrailerSpec;
// The template document {"object": ...}, with a trailer hitched behind when given.
J truckTemplate(const TruckDef& d, const TrailerSpec* trailer = nullptr);
// A visible wheel that spins about its own x axis.
J wheelVisual(const std::string& suffix, double r, double width, bool left);

}  // namespace lv
