#pragma once
// Trailers hitched behind the player's trucks, and the cargo they carry.
//
// Hook for any course: set `Course::trailer` (City.h) and every truck of that
// level is written as its own template, "Trucks/Level<n>/Truck<k>", with the
// trailer hitched behind it by a joint and the cargo resting on it. The
// trailer wakes with its truck, since it is part of it. For example
//
//     c.trailer = lv::TrailerSpec{lv::TrailerKind::Flatbed,
//                                 {lv::CargoKind::Crate, lv::CargoKind::Crate, lv::CargoKind::Pipe}};
//
// The cargo is laid out from the front of the bed backwards, in rows across
// the bed: two crates, four barrels or two strapped bundles of pipes. A box trailer
// carries its load inside and takes no loose cargo. A list that does not fit
// the bed stops the generator with a message.
#include <string>
#include <vector>

#include "Json.h"

namespace lv {

struct TruckDef;

enum class TrailerKind { Box, Flatbed };
enum class CargoKind { Crate, Barrel, Pipe };

struct TrailerSpec {
    TrailerKind kind = TrailerKind::Flatbed;
    std::vector<CargoKind> cargo;
};

// Checks a spec; an empty string when it is good, else what is wrong.
std::string trailerProblem(const TrailerSpec& s);

// The trailer (with its cargo) as a child of the truck's root: `truckId` is
// the id of the truck's root object, whose rigid body the hitch joins.
J trailerObject(const TruckDef& d, const TrailerSpec& s, const std::string& truckId);

// Template path of truck `n` in a level with a trailer.
std::string trailerTruckPath(int level, int truck);

}  // namespace lv
