#include "engine/core/Value.h"

#include <cstdlib>

#include "engine/core/Math.h"

namespace eng {

std::string msgArgText(const MsgArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    if (auto* b = std::get_if<bool>(&a)) return *b ? "True" : "False";
    if (auto* d = std::get_if<double>(&a)) return formatDouble(*d);
    return "";
}
bool msgArgBool(const MsgArg& a) {
    if (auto* b = std::get_if<bool>(&a)) return *b;
    if (auto* d = std::get_if<double>(&a)) return *d != 0;
    if (auto* s = std::get_if<std::string>(&a)) return *s == "true" || *s == "True" || *s == "1";
    return false;
}
double msgArgNumber(const MsgArg& a) {
    if (auto* d = std::get_if<double>(&a)) return *d;
    if (auto* b = std::get_if<bool>(&a)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&a)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

}  // namespace eng
