#pragma once
// World conventions: metres, kg, s; degrees at every public interface.
// x right, y up, z forward. Euler angles apply z, then x, then y.
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <string>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    Color() = default;
    Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    static Color fromHex(const std::string& hex, float alpha = 1.f);
    Vec4 vec() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

namespace math {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;

inline Vec3 forward() { return {0, 0, 1}; }
inline Vec3 up() { return {0, 1, 0}; }
inline Vec3 right() { return {1, 0, 0}; }

// Rotation from Euler angles in degrees (z, then x, then y).
Quat euler(Vec3 degrees);
inline Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
// Euler angles in degrees, each in [0, 360).
Vec3 toEuler(const Quat& q);
Quat angleAxis(float degrees, Vec3 axis);
// Forward parallel to up picks another up axis; a zero forward gives identity.
Quat lookRotation(Vec3 forward, Vec3 up = {0, 1, 0});
// Inline: passed across a call, a quaternion went out in two halves and came
// back in as one, a stall on every one of the many calls a frame.
inline Quat normalized(Quat q) {
    float l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (l < 1e-12f || !std::isfinite(l)) return Quat(1, 0, 0, 0);
    return Quat(q.w / l, q.x / l, q.y / l, q.z / l);
}
// m * (p, 1) without the last row, summed in the order of the full product
// (so it rounds as that does): inline for the many points placed a frame.
inline Vec3 affinePoint(const Mat4& m, Vec3 p) {
    return (Vec3(m[0]) * p.x + Vec3(m[1]) * p.y) + (Vec3(m[2]) * p.z + Vec3(m[3]));
}
Quat lerp(Quat a, Quat b, float t);   // normalised, t clamped
Quat slerp(Quat a, Quat b, float t);  // t clamped
float angle(Quat a, Quat b);          // degrees
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
Quat fromToRotation(Vec3 from, Vec3 to);

float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped
float lerpUnclamped(float a, float b, float t);
float inverseLerp(float a, float b, float v);
float repeat(float t, float length);
float pingPong(float t, float length);
float deltaAngle(float current, float target);  // shortest difference in degrees, (-180, 180]
float lerpAngle(float a, float b, float t);     // the short way
float moveTowards(float current, float target, float maxDelta);
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = 1e30f);
float sign(float v);  // 1 for v >= 0, else -1
Vec3 lerp(Vec3 a, Vec3 b, float t);
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta);
float distance(Vec3 a, Vec3 b);
float magnitude(Vec3 v);
Vec3 normalize(Vec3 v);  // zero stays zero
float angleBetween(Vec3 a, Vec3 b);  // degrees, [0, 180]
float signedAngle(Vec3 from, Vec3 to, Vec3 axis);
Vec3 projectOnPlane(Vec3 v, Vec3 normal);

// Rounds halves to the even neighbour.
int roundToInt(float v);
}  // namespace math

// Text forms shared by logs and dumps: shortest decimal that reads back the same.
std::string formatFloat(float v);
std::string formatDouble(double v);
// [-][d.]hh:mm:ss[.fffffff] from 100-ns ticks.
std::string formatTimeSpan(long long ticks);

}  // namespace eng
