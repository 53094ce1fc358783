/*
 * Builds scene nodes as ordered JSON, so keys land in the output in the order they are set. A
 * caller starts a node with object(), hangs components and child nodes on it with addComp() and
 * addChild(), then hands the finished node to its parent. The parent stores its own value, so
 * edits made to the node afterwards would not reach it. Optional settings are written only where
 * they differ from their defaults, and arr() rounds vectors on the way out.
 */
#pragma once
// Small builders for scene-data JSON: objects, meshes, materials, colliders.
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lv {

using J = nlohmann::ordered_json;

struct V3 {
    double x = 0, y = 0, z = 0;
    V3() = default;
    V3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double k) const { return {x * k, y * k, z * k}; }
};

// Rounds to millimetres so the files stay readable and diff well.
inline double r3(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    // Turns negative zero into plain zero: -0.0004 rounds to -0.0, which compares equal to 0 but
    // would be written with its sign.
    return r == 0 ? 0.0 : r;
}
inline J arr(V3 v) { return J::array({r3(v.x), r3(v.y), r3(v.z)}); }

// The tests look at the unrounded values, so an offset of 0.0001 still writes a position, as
// zeros.
inline J object(const std::string& name, V3 pos = {}, V3 euler = {}, V3 scale = {1, 1, 1}) {
    J o;
    o["name"] = name;
    if (pos.x != 0 || pos.y != 0 || pos.z != 0) o["position"] = arr(pos);
    if (euler.x != 0 || euler.y != 0 || euler.z != 0) o["euler"] = arr(euler);
    if (scale.x != 1 || scale.y != 1 || scale.z != 1) o["scale"] = arr(scale);
    return o;
}

inline void addComp(J& o, J c) {
    // The array appears with the first component, so a node without components carries no empty
    // list.
    if (!o.contains("components")) o["components"] = J::array();
    o["components"].push_back(std::move(c));
}
inline void addChild(J& o, J c) {
    if (!o.contains("children")) o["children"] = J::array();
    o["children"].push_back(std::move(c));
}

struct Mat {
    std::string color = "#ffffff";
    std::string texture;
    double tu = 1, tv = 1;
    std::string emission;
    bool unlit = false;
    bool transparent = false;
    double alpha = 1;
};

inline J material(const Mat& m) {
    J j;
    if (m.alpha < 1) {
        // "#rrggbb" + alpha as two hex digits.
        char buf[4];
        // An alpha of 0.55 gives 140.25, rounded to 140 and written as "8c". The buffer holds two
        // digits and the terminator, so alpha must not be negative.
        std::snprintf(buf, sizeof buf, "%02x", (int)std::lround(m.alpha * 255));
        j["color"] = m.color + buf;
    } else {
        j["color"] = m.color;
    }
    if (!m.texture.empty()) j["texture"] = m.texture;
    if (m.tu != 1 || m.tv != 1) j["tiling"] = J::array({r3(m.tu), r3(m.tv)});
    if (!m.emission.empty()) j["emission"] = m.emission;
    if (m.unlit) j["unlit"] = true;
    if (m.transparent || m.alpha < 1) j["transparent"] = true;
    return j;
}

inline void addMesh(J& o, const std::string& mesh, const Mat& m, bool shadows = true) {
    addComp(o, J{{"type", "MeshFilter"}, {"mesh", mesh}});
    J r{{"type", "MeshRenderer"}, {"materials", J::array({material(m)})}};
    if (!shadows) r["castShadows"] = false;
    addComp(o, r);
}

// A mesh object: the primitive scaled to size.
inline J part(const std::string& name, const std::string& mesh, V3 pos, V3 size, const Mat& m, V3 euler = {},
              bool shadows = true) {
    J o = object(name, pos, euler, size);
    addMesh(o, mesh, m, shadows);
    return o;
}

inline Mat col(const std::string& hex) {
    Mat m;
    m.color = hex;
    return m;
}
inline Mat glow(const std::string& hex) {
    Mat m;
    m.color = hex;
    m.emission = hex;
    return m;
}
inline Mat tex(const std::string& path, double tu = 1, double tv = 1, const std::string& hex = "#ffffff") {
    Mat m;
    m.color = hex;
    m.texture = path;
    m.tu = tu;
    m.tv = tv;
    return m;
}

}  // namespace lv
