/*
 * Implements the engine's rotation, scalar and vector helpers, then the text forms of numbers and
 * tick counts. Angles come in and go out in degrees and are radians only around the trigonometric
 * calls. No function keeps state between calls: smoothDamp leaves its velocity with the caller,
 * who passes the same variable back each step. A zero axis or zero forward vector gives the
 * identity rotation instead of a division by zero.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace eng {

// Eight digits carry their own alpha and the argument is ignored; otherwise the low 24 bits are
// read as red, green, blue. "#FF8000" gives 1, 128/255 and 0. Text that does not start with a hex
// digit leaves v at 0, which is black.
Color Color::fromHex(const std::string& hex, float alpha) {
    std::string h = hex;
    if (!h.empty() && h[0] == '#') h = h.substr(1);
    unsigned v = 0;
    std::from_chars(h.data(), h.data() + h.size(), v, 16);
    if (h.size() == 8) return {((v >> 24) & 255) / 255.f, ((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f};
    return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f, alpha};
}

namespace math {

Quat angleAxis(float degrees, Vec3 axis) {
    float len = glm::length(axis);
    if (len < 1e-12f) return Quat(1, 0, 0, 0);
    return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat euler(Vec3 d) {
    // z first, then x, then y.
    return angleAxis(d.y, {0, 1, 0}) * angleAxis(d.x, {1, 0, 0}) * angleAxis(d.z, {0, 0, 1});
}

static float wrap360(float a) {
    // fmod keeps the sign of its input, so -90 stays -90 and the next line makes it 270. Adding
    // 360 to something like -1e-6 rounds to exactly 360, which the second correction takes back to
    // 0.
    a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    if (a >= 360.f) a -= 360.f;
    // Tiny negative values round to 360 in float.
    if (a >= 359.99999f && a < 360.f && std::fabs(a - 360.f) < 1e-4f) a = 0;
    return a;
}

// Reads the angles off the rotated axes: f.y is -sin(x), and the other two come from atan2, where
// the shared factor cos(x) cancels. Pitch comes from asin, so it lies within 90 degrees of level
// and other inputs return as an equal rotation: (100, 0, 0) comes back as about (80, 180, 180).
Vec3 toEuler(const Quat& qIn) {
    Quat q = normalized(qIn);
    Vec3 f = q * Vec3(0, 0, 1);
    Vec3 u = q * Vec3(0, 1, 0);
    Vec3 r = q * Vec3(1, 0, 0);
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    float sx = std::clamp(-f.y, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(f.x, f.z);
        z = std::atan2(r.y, u.y);
    } else {
        // Gimbal lock: put everything into yaw.
        z = 0;
        y = std::atan2(-r.z, r.x);
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat lookRotation(Vec3 fwd, Vec3 up) {
    float fl = glm::length(fwd);
    if (fl < 1e-9f) return Quat(1, 0, 0, 0);
    Vec3 f = fwd / fl;
    // World up (most callers) is its own normal: no root taken.
    Vec3 u = up == Vec3(0, 1, 0) ? up : glm::length(up) < 1e-9f ? Vec3(0, 1, 0) : glm::normalize(up);
    // A cross product of near-parallel vectors is almost zero and could not be normalised below.
    if (std::fabs(glm::dot(f, u)) > 0.9999f) {
        // Forward parallel to up: pick another up axis.
        u = std::fabs(f.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        if (std::fabs(glm::dot(f, u)) > 0.9999f) u = Vec3(0, 1, 0);
    }
    // Left-handed basis: right = up x forward.
    Vec3 r = glm::normalize(glm::cross(u, f));
    // Up is only a hint: it is rebuilt at right angles to f and r, so forward is kept exactly.
    Vec3 uu = glm::cross(f, r);
    glm::mat3 m(r, uu, f);  // columns
    return normalized(glm::quat_cast(m));
}

Quat lerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    // b and -b are the same rotation; the sign with the non-negative dot product gives the shorter
    // way.
    if (glm::dot(a, b) < 0) b = -b;
    return normalized(Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}
Quat slerp(Quat a, Quat b, float t) { return normalized(glm::slerp(normalized(a), normalized(b), clamp01(t))); }
float angle(Quat a, Quat b) {
    // The dot product is the cosine of half the angle, and its sign means nothing for a rotation,
    // so the result lies in 0 to 180.
    float d = std::fabs(glm::dot(normalized(a), normalized(b)));
    d = std::min(d, 1.f);
    return 2.f * std::acos(d) * kRad2Deg;
}
Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
    float a = angle(from, to);
    if (a < 1e-6f) return to;
    // The limit becomes a share of the whole turn: 30 of 90 degrees gives t = 1/3. A negative
    // limit is clamped to 0 in slerp and so does not turn away.
    return slerp(from, to, std::min(1.f, maxDegrees / a));
}
Quat fromToRotation(Vec3 from, Vec3 to) {
    if (glm::length(from) < 1e-9f || glm::length(to) < 1e-9f) return Quat(1, 0, 0, 0);
    return normalized(glm::rotation(glm::normalize(from), glm::normalize(to)));
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float inverseLerp(float a, float b, float v) { return a == b ? 0.f : clamp01((v - a) / (b - a)); }
// floor rounds downwards, so negative t wraps too: repeat(-30, 360) is 330. The clamp holds
// rounding errors inside the range and needs a length that is not negative.
float repeat(float t, float length) { return length == 0 ? 0 : std::clamp(t - std::floor(t / length) * length, 0.f, length); }
float pingPong(float t, float length) {
    if (length == 0) return 0;
    t = repeat(t, length * 2.f);
    return length - std::fabs(t - length);
}
float deltaAngle(float current, float target) {
    // From 350 to 10, the difference -340 repeats to 20; from 10 to 350 it is 340, which becomes
    // -20.
    float d = repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }
float moveTowards(float c, float t, float m) { return std::fabs(t - c) <= m ? t : c + sign(t - c) * m; }
// A critically damped spring, with e approximating exp(-x). From 0 to 10 at rest, smoothTime 1 and
// dt 0.5 give x = 1, e = 0.368, a new value of about 2.63 and a velocity of about 7.37.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float orig = target;
    float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step has passed the real target from either side; the value then stops on it
    // with zero velocity.
    if ((orig - current > 0) == (out > orig)) {
        out = orig;
        velocity = dt > 0 ? (out - orig) / dt : 0;
    }
    return out;
}
float sign(float v) { return v >= 0 ? 1.f : -1.f; }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
Vec3 moveTowards(Vec3 c, Vec3 t, float m) {
    Vec3 d = t - c;
    float l = glm::length(d);
    if (l <= m || l < 1e-9f) return t;
    return c + d / l * m;
}
float distance(Vec3 a, Vec3 b) { return glm::length(a - b); }
float magnitude(Vec3 v) { return glm::length(v); }
Vec3 normalize(Vec3 v) {
    float l = glm::length(v);
    return l < 1e-9f ? Vec3(0) : v / l;
}
float angleBetween(Vec3 a, Vec3 b) {
    float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-9f || lb < 1e-9f) return 0;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f)) * kRad2Deg;
}
float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    float a = angleBetween(from, to);
    // Left-handed: positive about y is clockwise from above.
    float s = glm::dot(axis, glm::cross(from, to));
    return s < 0 ? -a : a;
}
Vec3 projectOnPlane(Vec3 v, Vec3 n) {
    float l2 = glm::dot(n, n);
    if (l2 < 1e-12f) return v;
    // Dividing by the squared length lets n have any non-zero length.
    return v - n * (glm::dot(v, n) / l2);
}
int roundToInt(float v) { return (int)std::nearbyint(v); }

}  // namespace math

namespace {
template <class T>
std::string shortest(T v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // Negative zero prints as plain "0", so its sign is not kept in the text.
    return s == "-0" ? "0" : s;
}
}  // namespace

std::string formatDouble(double v) { return shortest(v); }
// Kept apart from the double form because widening first would show the float's error: 0.1f prints
// as "0.1", not "0.10000000149011612".
std::string formatFloat(float v) { return shortest(v); }

std::string formatTimeSpan(long long ticks) {
    bool neg = ticks < 0;
    // Negating the lowest long long would overflow, so one is added before the negation and given
    // back in unsigned arithmetic.
    unsigned long long t = neg ? (unsigned long long)(-(ticks + 1)) + 1 : (unsigned long long)ticks;
    unsigned long long frac = t % 10000000ULL;
    unsigned long long secs = t / 10000000ULL;
    // 90061 seconds split into 1 day and 1 each of hours, minutes and seconds, printed as
    // "1.01:01:01".
    unsigned long long days = secs / 86400, h = (secs / 3600) % 24, m = (secs / 60) % 60, s = secs % 60;
    char buf[64];
    std::string out = neg ? "-" : "";
    if (days) out += std::to_string(days) + ".";
    std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu", h, m, s);
    out += buf;
    if (frac) {
        std::snprintf(buf, sizeof buf, ".%07llu", frac);
        out += buf;
    }
    return out;
}

}  // namespace eng
