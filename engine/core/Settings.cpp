/*
 * Keeps settings as text in one map and converts them only when they are read. Loading flattens
 * each JSON scalar to a string, so values from a file and values passed to set() go through the
 * same parsing in the getters. Whichever write comes last wins, so overrides must be set after the
 * file is loaded. A missing key or text that does not parse yields the caller's default, not an
 * error.
 */
#include "engine/core/Settings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace eng {

void Settings::loadFile(const std::string& path) {
    std::string text;
    if (!Resources::readFile(path, text)) return;  // no settings file: defaults
    loadText(text, path);
}

void Settings::loadText(const std::string& text, const std::string& path) {
    nlohmann::json j = parseJsonFile(text, path);
    if (!j.is_object()) throw DataError(path, "", "", "expected an object of flat keys");
    // Keys are stored as they are visited, so those before a rejected value stay set when this
    // throws.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = it.value();
        // Unsigned is tested before integer because is_number_integer() is also true for unsigned
        // values, and those above LLONG_MAX would not survive the signed conversion.
        if (v.is_string()) values_[it.key()] = v.get<std::string>();
        else if (v.is_boolean()) values_[it.key()] = v.get<bool>() ? "true" : "false";
        else if (v.is_number_unsigned()) values_[it.key()] = std::to_string(v.get<unsigned long long>());
        else if (v.is_number_integer()) values_[it.key()] = std::to_string(v.get<long long>());
        else if (v.is_number()) values_[it.key()] = formatDouble(v.get<double>());
        else throw DataError(path, "", it.key(), "expected a string, number or bool");
    }
}

std::string Settings::getString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}
int Settings::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(it->second.c_str(), &end, 10);
    // The whole text must be a number in int range: "12.5" stops at the dot and "3000000000"
    // exceeds INT_MAX, so both give def.
    bool ok = end && *end == 0 && !it->second.empty() && errno != ERANGE && v >= INT_MIN && v <= INT_MAX;
    return ok ? (int)v : def;
}
float Settings::getFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(it->second.c_str(), &end);
    // strtof accepts "inf" and "nan" without ERANGE, hence the isfinite test.
    return end && *end == 0 && !it->second.empty() && errno != ERANGE && std::isfinite(v) ? v : def;
}
bool Settings::getBool(const std::string& key, bool def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (it->second == "true" || it->second == "1") return true;
    if (it->second == "false" || it->second == "0") return false;
    return def;
}

}  // namespace eng
