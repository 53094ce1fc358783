#pragma once
// Level pieces kept as templates under resources/Level/.
#include <string>
#include <utility>
#include <vector>

#include "Json.h"

namespace lv {

// (template path, document) for every piece.
std::vector<std::pair<std::string, J>> levelPieces();

// An instance of a piece in a scene.
J instance(const std::string& templatePath, const std::string& name, V3 pos, double yaw = 0);

}  // namespace lv
