#pragma once
#include <string>
#include <variant>

namespace eng {

// The argument of a named message: none, text, bool or number.
using MsgArg = std::variant<std::monostate, std::string, bool, double>;

std::string msgArgText(const MsgArg& a);
bool msgArgBool(const MsgArg& a);
double msgArgNumber(const MsgArg& a);
// A whole number that fits an int: false for text that is no such number
// ("12x", "2147483648", "1e999") and for numbers out of range or with a fraction.
bool msgArgInt(const MsgArg& a, int& out);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool validUtf8(const std::string& s);

}  // namespace eng
