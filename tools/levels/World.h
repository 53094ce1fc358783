#pragma once
// The level world of a course, laid out from its WorldSpec (City.h):
//   planWorld  picks the blocks whose loops carry traffic, the crossings where
//              cars turn, and the streets those cars leave the city by (the
//              city's edge needs a gap there, see WorldPlan::exits);
//   addWorld   writes the cars, their markers, the turn zones, road works,
//              checkpoints (with the Targets list on the HUD) and the arrow.
// Traffic keeps to the right lane of its own block and never uses a street
// or crossing of the course (unless WorldSpec::everyStreet), so the player's
// way stays clear; cars on one loop are spread wider apart than its markers.
#include <vector>

#include "City.h"

namespace lv {

struct Grid {
    int gx0 = 0, gx1 = 0, gz0 = 0, gz1 = 0;  // road lines, in multiples of kPitch
};

struct WorldPlan {
    struct Loop {
        int ix = 0, iz = 0;  // the block (south-west corner)
        int cars = 0;
        bool roadWorks = false;
    };
    struct Turn {
        int ix = 0, iz = 0;  // the crossing: cars come up its street from the south and turn east
        int cars = 0;
    };
    std::vector<Loop> loops;
    std::vector<Turn> turns;
    std::vector<double> exits;  // z of the streets that must run on east out of the city
};

WorldPlan planWorld(const Course& c, const Grid& g);

// `hud` is the "Hud Camera" object; it receives the Targets of the checkpoints.
void addWorld(J& objects, J& hud, const Course& c, const WorldPlan& plan);

}  // namespace lv
