#pragma once
// The one way data files become JSON: bounded in nesting, numbers in range,
// every problem reported with the file it came from.
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

// Nesting levels of arrays and objects a data file may use.
constexpr int kMaxJsonDepth = 256;

// False with the reason on invalid JSON, a number too large for a double
// ("1e999") or nesting deeper than kMaxJsonDepth. Never throws.
bool parseJson(const std::string& text, nlohmann::json& out, std::string& why);
// Throws DataError naming the file and the reason.
nlohmann::json parseJsonFile(const std::string& text, const std::string& file);

// A number that fits a float and is no absurd magnitude for scene data.
constexpr double kMaxDataMagnitude = 1e9;
bool dataFloat(const nlohmann::json& j, float& out);

}  // namespace eng
