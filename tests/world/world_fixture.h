#pragma once
// Small scenes for the level-world behaviours: a flat static ground, the HUD
// referee, and scene-data snippets for traffic cars and markers.
#include <string>

#include "engine/core/Engine.h"
#include "support/HeadlessFixture.h"

namespace world_test {

inline std::string num(double v) {
    std::string s = std::to_string(v);
    return s;
}
inline std::string vec(double x, double y, double z) { return "[" + num(x) + ", " + num(y) + ", " + num(z) + "]"; }

// A kinematic traffic car: origin on the road, a box body that holds the look-ahead ray's origin.
inline std::string trafficCar(const std::string& name, double x, double z, double yaw, const std::string& markers,
                              double speed = 4, int waypoint = 0) {
    return R"({"name": ")" + name + R"(", "tag": "traffic", "position": )" + vec(x, 0, z) + R"(, "euler": )" +
           vec(0, yaw, 0) + R"(,
      "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false, "drag": 0.5},
                     {"type": "BoxCollider", "center": [0, 0.8, 0], "size": [1.8, 1.4, 4.0]},
                     {"type": "waypoints", "speed": )" + num(speed) + R"(, "waypoint": )" + std::to_string(waypoint) +
           R"(, "target": [)" + markers + R"(]}]})";
}

inline std::string marker(const std::string& id, double x, double z, bool active) {
    return R"({"name": "Marker )" + id + R"(", "id": ")" + id + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "position": )" + vec(x, 0, z) + R"(, "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 2]}]})";
}

inline std::string box(const std::string& name, const std::string& tag, double x, double z, double sx = 2, double sz = 1) {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": )" + vec(x, 0.8, z) +
           R"(, "components": [{"type": "BoxCollider", "size": )" + vec(sx, 1.6, sz) + "}]}";
}

inline std::string hudCamera() {
    return R"({"name": "Hud Camera", "tag": "Hud Camera", "components": [{"type": "HudCameraScript"}]})";
}

// Wraps objects into a scene with the HUD.
inline std::string scene(const std::string& objects) {
    return R"({"objects": [)" + hudCamera() + (objects.empty() ? "" : ", ") + objects + "]}";
}

// By name, active or not.
inline eng::GameObject* any(eng::Engine& e, const std::string& name) {
    for (auto& o : e.objects())
        if (o->name == name) return o.get();
    return nullptr;
}

inline int vibrations(eng::Engine& e) {
    int n = 0;
    for (auto& c : e.platform().calls()) n += c.call == "vibrate";
    return n;
}

}  // namespace world_test
