#include "engine/core/JsonRead.h"

#include <cmath>

#include "engine/core/TypeRegistry.h"

namespace eng {

namespace {
// Deepest nesting of arrays and objects, strings skipped. Linear, no recursion:
// the parser and the copies after it never see a document deeper than allowed.
int nesting(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}
}  // namespace

bool parseJson(const std::string& text, nlohmann::json& out, std::string& why) {
    if (nesting(text) > kMaxJsonDepth) {
        why = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::exception& e) {
        why = std::string("unreadable JSON: ") + e.what();
        return false;
    }
}

nlohmann::json parseJsonFile(const std::string& text, const std::string& file) {
    nlohmann::json j;
    std::string why;
    if (!parseJson(text, j, why)) throw DataError(file, "", "", why);
    return j;
}

bool dataFloat(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxDataMagnitude) return false;
    out = (float)d;
    return true;
}

}  // namespace eng
