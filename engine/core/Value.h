#pragma once
#include <string>
#include <variant>

namespace eng {

// The argument of a named message: none, text, bool or number.
using MsgArg = std::variant<std::monostate, std::string, bool, double>;

std::string msgArgText(const MsgArg& a);
bool msgArgBool(const MsgArg& a);
double msgArgNumber(const MsgArg& a);

}  // namespace eng
