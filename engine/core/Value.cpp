/*
 * Converts a message argument to text, bool, number or int according to the alternative it holds,
 * and checks text for UTF-8. The text, bool and number readers fall back to an empty, false or
 * zero result. The int reader reports failure instead and then leaves its output untouched.
 */
#include "engine/core/Value.h"

#include <cerrno>
#include <climits>
#include <cmath>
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
    if (auto* d = std::get_if<double>(&a)) return std::isfinite(*d) ? *d : 0;
    if (auto* b = std::get_if<bool>(&a)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&a)) {
        // Reads as far as the text is a number: "12x" gives 12, and text that starts with no
        // number gives 0.
        double v = std::strtod(s->c_str(), nullptr);
        return std::isfinite(v) ? v : 0;
    }
    return 0;
}
bool msgArgInt(const MsgArg& a, int& out) {
    if (auto* d = std::get_if<double>(&a)) {
        // The range test comes before the cast because converting a double outside int's range is
        // undefined.
        if (!std::isfinite(*d) || *d != std::floor(*d) || *d < INT_MIN || *d > INT_MAX) return false;
        out = (int)*d;
        return true;
    }
    if (auto* b = std::get_if<bool>(&a)) {
        out = *b ? 1 : 0;
        return true;
    }
    if (auto* s = std::get_if<std::string>(&a)) {
        if (s->empty()) return false;
        char* end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would reject good
        // text.
        errno = 0;
        long long v = std::strtoll(s->c_str(), &end, 10);
        if (!end || *end != 0 || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
        out = (int)v;
        return true;
    }
    return false;
}

bool validUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned c = p[i];
        if (c < 0x80) { ++i; continue; }
        int len;
        unsigned cp;
        // C0 and C1 could only start overlong two-byte forms, so leaving them out here spares
        // two-byte sequences the later overlong test.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // E0 80 80 decodes to 0, below the three-byte minimum of 0x800, so it is refused as
        // overlong.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace eng
