// The career's twenty courses and free mode: routes, obstacles and the look
// of each level. Difficulty grows with the route (more and sharper turns),
// the gaps between obstacles and the bays to back into; the clean run of a
// careful driver leaves a little more than half of the clock.
#include <string>
#include <vector>

#include "City.h"
#include "LevelPlaces.h"

namespace lv {

using hauler_tools::kLevelPlaces;

namespace {

Look look(const char* place, const char* ambient, const char* horizon, const char* top, const char* fog, double fogStart,
          double fogEnd, const char* sun, double intensity, double pitch, double yaw) {
    Look l;
    l.place = place;
    l.ambient = ambient;
    l.skyHorizon = horizon;
    l.skyTop = top;
    l.fogColor = fog;
    l.fogStart = fogStart;
    l.fogEnd = fogEnd;
    l.sun = sun;
    l.sunIntensity = intensity;
    l.sunPitch = pitch;
    l.sunYaw = yaw;
    return l;
}

struct Def {
    int level;
    const char* moves;
    double every;      // metres between obstacle groups
    int cube;          // straight of the slow-motion moment
    bool bay;          // backs into a bay at the finish
    Obstacles kind;
    Look look;
};

}  // namespace

std::vector<Course> courses() {
    const Def defs[] = {
        {0, "N4 E4 S2 W2 S2 E4 N4", 60, 2, false, Obstacles::Lanes,
         look(kLevelPlaces[0], "#8a8378", "#b4dcf7", "#3a78dc", "#c4def2", 160, 420, "#fff6e6", 1.1, 55, -30)},
        // Level 1 teaches: long straights, two wide left turns, nothing in the lane.
        {1, "N6 W6 S6", 80, 1, false, Obstacles::Beside,
         look(kLevelPlaces[1], "#8a8378", "#aed6f5", "#3f7ad9", "#bcd7ee", 120, 360, "#fff3df", 1.1, 52, -35)},
        {2, "N5 E5 N4 W3", 85, 1, false, Obstacles::Lanes,
         look(kLevelPlaces[2], "#8c8072", "#f3dcc0", "#7fa6d6", "#ecd9c2", 110, 340, "#ffe2b8", 1.0, 28, 60)},
        {3, "N4 W4 N4 E5", 80, 2, false, Obstacles::Lanes,
         look(kLevelPlaces[3], "#7a5f62", "#f4a57a", "#4b3f78", "#d99a86", 100, 320, "#ffb07a", 0.9, 14, -70)},
        {4, "N3 E3 S2 E3 N5", 75, 3, false, Obstacles::Lanes,
         look(kLevelPlaces[4], "#7d8084", "#b9bec3", "#8c949c", "#aab0b6", 70, 280, "#e6e8ea", 0.75, 60, 20)},
        {5, "N4 W3 N3 E4", 72, 2, true, Obstacles::Lanes,
         look(kLevelPlaces[5], "#8a7060", "#f7c27a", "#6f6fae", "#e8b98e", 110, 330, "#ffc47a", 0.95, 18, 110)},
        {6, "N3 E3 N3 W4 N3", 68, 2, false, Obstacles::Lanes,
         look(kLevelPlaces[6], "#303a56", "#23304f", "#070b1c", "#1b2438", 40, 220, "#8fa6d8", 0.45, 50, -20)},
        {7, "N4 W2 S2 W2 N5 E2", 65, 3, false, Obstacles::Lanes,
         look(kLevelPlaces[7], "#6d757d", "#9aa3ab", "#6b747e", "#8f989f", 50, 240, "#cfd6dc", 0.6, 65, 10)},
        {8, "N3 E4 N2 W2 N3 E2", 62, 1, false, Obstacles::Lanes,
         look(kLevelPlaces[8], "#948672", "#e9e2b0", "#4e8ad0", "#e0dcb8", 120, 360, "#fff0c4", 1.15, 62, -50)},
        {9, "N2 W3 N3 E2 N2", 60, 4, false, Obstacles::Lanes,
         look(kLevelPlaces[9], "#7b8386", "#c9d3d6", "#a8b6bb", "#c2cccf", 35, 200, "#eef3f4", 0.7, 45, 140)},
        {10, "N3 E3 S2 E2 N3 W2", 58, 3, true, Obstacles::Lanes,
         look(kLevelPlaces[10], "#7e5a66", "#f08a6a", "#5a3a7a", "#c8806e", 90, 300, "#ff9a6a", 0.85, 10, 80)},
        {11, "N3 W2 N2 E4 S2 E1 N2", 56, 4, false, Obstacles::Lanes,
         look(kLevelPlaces[11], "#82888f", "#9fd2ff", "#1f5fd0", "#b2d6f5", 150, 420, "#ffffff", 1.2, 70, -10)},
        {12, "N2 E2 N1 W3 N2 E1", 54, 3, false, Obstacles::Lanes,
         look(kLevelPlaces[12], "#8a7480", "#f6c1c8", "#8c8fd0", "#eac4c8", 90, 320, "#ffd0d0", 0.85, 12, 100)},
        {13, "N3 W3 S2 W2 N3 E2 N1", 52, 2, false, Obstacles::Lanes,
         look(kLevelPlaces[13], "#5e6a66", "#7f8f8a", "#3f4b4a", "#6f7c78", 45, 230, "#b8c4bc", 0.55, 58, 30)},
        {14, "N2 E3 N3 W2 N2 E3 S1", 50, 4, false, Obstacles::Lanes,
         look(kLevelPlaces[14], "#9a9488", "#f4f0dc", "#9fc4e4", "#ece8d6", 80, 300, "#fffbe8", 1.2, 75, 0)},
        {15, "N3 W2 N2 E4 N2 W2", 48, 3, true, Obstacles::Lanes,
         look(kLevelPlaces[15], "#5e5674", "#b07ab4", "#2c2a66", "#7a6690", 70, 280, "#d8a8e0", 0.6, 8, -100)},
        {16, "N2 E2 S2 E2 N3 W1", 46, 4, false, Obstacles::Lanes,
         look(kLevelPlaces[16], "#948064", "#e2c28e", "#b08a5a", "#d4b488", 55, 250, "#ffe0a8", 0.9, 40, 70)},
        {17, "N3 W3 N2 E2 N2 E3 S2 E2", 44, 4, false, Obstacles::Lanes,
         look(kLevelPlaces[17], "#6e8680", "#b8dcd4", "#5c9a9a", "#a8cac4", 50, 240, "#e8fff8", 0.8, 30, -140)},
        {18, "N2 E3 N2 W4 N3 E2 S1 E1", 42, 5, false, Obstacles::Lanes,
         look(kLevelPlaces[18], "#2e3c44", "#2b3f4a", "#0a141c", "#23323a", 35, 200, "#8cb4c8", 0.45, 55, 45)},
        {19, "N3 W2 S2 W2 N4 E1", 40, 5, false, Obstacles::Lanes,
         look(kLevelPlaces[19], "#5a5466", "#8a7a8e", "#2e2a3e", "#6e6478", 40, 220, "#c0b0c8", 0.55, 20, -60)},
        {20, "N2 E2 N2 W3 N2 E3 N1 W2", 38, 5, true, Obstacles::Lanes,
         look(kLevelPlaces[20], "#28304a", "#1a2240", "#04060f", "#141a2c", 30, 190, "#7a90c8", 0.4, 60, -30)},
    };
    std::vector<Course> out;
    for (const Def& d : defs) {
        Course c;
        c.level = d.level;
        c.points = route(d.moves);
        c.seed = 100 + (unsigned)d.level;
        c.obstacleEvery = d.every;
        c.cubeSegment = d.cube;
        c.reverseBay = d.bay;
        c.obstacles = d.kind;
        c.look = d.look;
        // Traffic grows with the career; it keeps off the course's streets and crossings.
        c.world.trafficCars = 6 + d.level;
        c.world.carsPerLoop = 2 + d.level / 4;
        c.world.turningCars = 2 + d.level / 7;
        // Compact courses leave few blocks free of them: a wider city for the traffic.
        if (d.level == 10 || d.level == 16 || d.level == 20) c.margin = 2;
        c.world.roadWorks = d.level % 4 == 2 ? 1 : 0;
        if (d.level == 0) {
            c.margin = 2;  // free mode: a wider city to roam
            c.parkedCars = 30;
            // Traffic on every street the course leaves free, a queue at road works.
            c.world.everyStreet = true;
            c.world.trafficCars = 50;
            c.world.roadWorks = 1;
        }
        // Deliveries from the middle of the career on: box trailers, and
        // flatbeds whose loose cargo grows from two crates to a full bed.
        using C = CargoKind;
        const std::vector<C> light = {C::Crate, C::Crate};
        const std::vector<C> mixed = {C::Crate, C::Crate, C::Barrel, C::Barrel, C::Barrel, C::Barrel};
        const std::vector<C> full = {C::Crate, C::Crate, C::Barrel, C::Barrel, C::Barrel, C::Barrel, C::Pipe, C::Pipe};
        switch (d.level) {
            case 8: case 11: case 14: case 17: c.trailer = TrailerSpec{TrailerKind::Box, {}}; break;
            case 9: c.trailer = TrailerSpec{TrailerKind::Flatbed, light}; break;
            case 12: c.trailer = TrailerSpec{TrailerKind::Flatbed, mixed}; break;
            case 16: case 19: c.trailer = TrailerSpec{TrailerKind::Flatbed, full}; break;
            default: break;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace lv
