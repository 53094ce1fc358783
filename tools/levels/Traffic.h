#pragma once
// Traffic car templates (hatchbacks and vans, looping or turning), the
// navigation arrow and its mesh, the checkpoint and road-works pieces.
#include <string>
#include <utility>
#include <vector>

#include "Json.h"

namespace lv {

// (resource path, document): templates end in ".json", meshes in ".mesh.json".
std::vector<std::pair<std::string, J>> trafficPieces();

enum class CarModel { Hatchback, Van };
inline constexpr int kCarModels = 2;
// Template of a car that follows a loop of markers (`waypoints`) or turns in signal zones (`Taffic`).
std::string carTemplate(CarModel m, bool turning);
// Half the length of a model's body, for spacing cars in a lane.
double carHalfLength(CarModel m);
// The paint of car `i`: a varied palette, never the same twice in a row.
const char* carPaint(int i);
// Overrides that paint a car instance.
J paintOverrides(const std::string& paint);

}  // namespace lv
