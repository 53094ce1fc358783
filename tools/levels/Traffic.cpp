// Small city cars built from primitives. The root sits on the road; its box
// collider (tagged "traffic", so that other cars queue behind it) holds the
// point the look-ahead ray starts from, so the ray never meets its own car.
// The body is kinematic: the car's pose is set every frame and the body only
// serves its contacts with the truck and its trigger contacts with markers.
#include "Traffic.h"

#include <cmath>

#include "City.h"
#include "PhysicsJson.h"
#include "Pieces.h"

namespace lv {

namespace {

const char* kGlass = "#22303d";
const char* kTyre = "#151515";
const char* kHub = "#a4a9ae";
const char* kTrim = "#2b2e33";

J tpl(J root) { return J{{"object", std::move(root)}}; }

struct Dims {
    double length, width, bodyH, cabinH, wheelR, wheelbase;
};
Dims dims(CarModel m) {
    if (m == CarModel::Van) return {4.8, 1.95, 1.55, 0, 0.36, 3.0};
    return {3.9, 1.75, 0.72, 0.62, 0.32, 2.45};
}

J wheel(double x, double z, double r, double w) {
    J o = object("Wheel", {x, r, z});
    addChild(o, part("Tyre", "Cylinder", {}, {2 * r, w, 2 * r}, col(kTyre), {0, 0, 90}));
    addChild(o, part("Hub", "Cylinder", {x < 0 ? -0.02 : 0.02, 0, 0}, {1.1 * r, w + 0.02, 1.1 * r}, col(kHub), {0, 0, 90}, false));
    return o;
}

J car(CarModel m, bool turning) {
    const Dims d = dims(m);
    const double L = d.length, W = d.width, r = d.wheelR;
    const bool van = m == CarModel::Van;
    J root = object(van ? "Van" : "Hatchback");
    root["tag"] = "traffic";
    J rb = rigidbody(1200, 0, 0.05, false);
    rb["isKinematic"] = true;
    rb["useGravity"] = false;
    addComp(root, rb);
    const double top = r + 0.15 + d.bodyH + d.cabinH;
    J box{{"type", "BoxCollider"}, {"center", arr({0, (0.2 + top) / 2, 0})}, {"size", arr({W, top - 0.2, L})}};
    addComp(root, box);
    if (turning) addComp(root, J{{"type", "Taffic"}, {"speed", 6}});
    else addComp(root, J{{"type", "waypoints"}, {"speed", 5}});

    const Mat paint = col("#c0392b");
    const double sill = r + 0.15;
    addChild(root, part("Body", "Cube", {0, sill + d.bodyH / 2, 0}, {W, d.bodyH, L}, paint));
    addChild(root, part("Skirt", "Cube", {0, sill - 0.06, 0}, {W - 0.1, 0.16, L - 0.3}, col(kTrim), {}, false));
    if (van) {
        // Tall box body: windscreen and side windows cut into the front third.
        addChild(root, part("Windscreen", "Cube", {0, sill + d.bodyH - 0.4, L / 2 - 0.02}, {W - 0.2, 0.6, 0.06}, col(kGlass), {}, false));
        for (int s : {-1, 1})
            addChild(root, part("Side Window", "Cube", {s * (W / 2 + 0.01), sill + d.bodyH - 0.4, L / 2 - 0.75}, {0.04, 0.5, 1.1},
                                col(kGlass), {}, false));
        addChild(root, part("Roof", "Cube", {0, sill + d.bodyH + 0.04, -0.2}, {W - 0.1, 0.08, L - 0.6}, col("#e9e9e6"), {}, false));
        addChild(root, part("Stripe", "Cube", {0, sill + 0.45, -0.3}, {W + 0.02, 0.14, L - 1.4}, col("#f2f2f2"), {}, false));
    } else {
        // Glasshouse set back from the bonnet, roof in the body colour.
        const double cabL = 2.1, cabZ = -0.35;
        addChild(root, part("Cabin", "Cube", {0, sill + d.bodyH + d.cabinH / 2, cabZ}, {W - 0.2, d.cabinH, cabL}, col(kGlass)));
        addChild(root, part("Roof", "Cube", {0, sill + d.bodyH + d.cabinH + 0.03, cabZ - 0.05}, {W - 0.16, 0.07, cabL - 0.1}, paint, {}, false));
    }
    // Bumpers, lights at both ends.
    addChild(root, part("Bumper F", "Cube", {0, sill + 0.05, L / 2 + 0.04}, {W - 0.05, 0.22, 0.12}, col(kTrim), {}, false));
    addChild(root, part("Bumper R", "Cube", {0, sill + 0.05, -L / 2 - 0.04}, {W - 0.05, 0.22, 0.12}, col(kTrim), {}, false));
    for (int s : {-1, 1}) {
        addChild(root, part("Head Light", "Cube", {s * (W / 2 - 0.3), sill + d.bodyH * 0.55, L / 2 + 0.01}, {0.36, 0.16, 0.05},
                            glow("#fff4c8"), {}, false));
        addChild(root, part("Tail Light", "Cube", {s * (W / 2 - 0.22), sill + d.bodyH * 0.6, -L / 2 - 0.01}, {0.26, 0.2, 0.05},
                            glow("#d92b2b"), {}, false));
    }
    const double wx = W / 2 - 0.12;
    for (int s : {-1, 1})
        for (int e : {-1, 1}) addChild(root, wheel(s * wx, e * d.wheelbase / 2, r, 0.24));
    return root;
}

// A flat arrow pointing along +z, extruded 0.3 high: shaft then head.
J arrowMesh() {
    const double outline[7][2] = {{-0.22, -1.0}, {0.22, -1.0}, {0.22, 0.1}, {0.6, 0.1}, {0, 1.0}, {-0.6, 0.1}, {-0.22, 0.1}};
    const double h = 0.1;
    J verts = J::array(), tris = J::array();
    auto add = [&](V3 a, V3 b, V3 c, V3 outward) {
        // Faces wind so that cross(b - a, c - a) points out of the solid.
        const V3 u = b - a, v = c - a;
        const V3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        if (n.x * outward.x + n.y * outward.y + n.z * outward.z < 0) std::swap(b, c);
        const int base = (int)verts.size();
        for (const V3& p : {a, b, c}) verts.push_back(arr(p));
        tris.push_back(base);
        tris.push_back(base + 1);
        tris.push_back(base + 2);
    };
    // Top and bottom: the shaft rectangle and the head triangle.
    for (double y : {h, -h}) {
        const V3 up{0, y > 0 ? 1.0 : -1.0, 0};
        auto P = [&](int i) { return V3{outline[i][0], y, outline[i][1]}; };
        add(P(0), P(1), P(2), up);
        add(P(0), P(2), P(6), up);
        add(P(3), P(4), P(5), up);
    }
    for (int i = 0; i < 7; ++i) {
        const int j = (i + 1) % 7;
        const V3 a{outline[i][0], h, outline[i][1]}, b{outline[j][0], h, outline[j][1]};
        const V3 c{outline[j][0], -h, outline[j][1]}, e{outline[i][0], -h, outline[i][1]};
        // Outward: the edge normal away from the arrow's middle (0, 0, 0.1).
        V3 mid = (a + b) * 0.5;
        V3 out{b.z - a.z, 0, -(b.x - a.x)};
        if (out.x * (mid.x) + out.z * (mid.z - 0.1) < 0) out = out * -1.0;
        add(a, b, c, out);
        add(a, c, e, out);
    }
    return J{{"vertices", verts}, {"triangles", tris}};
}

// A band across the road and two posts with flags; the trigger is the whole road.
J checkpoint(double roadWidth) {
    J o = object("Checkpoint");
    addComp(o, J{{"type", "BoxCollider"}, {"isTrigger", true}, {"center", arr({0, 2, 0})}, {"size", arr({roadWidth, 4, 1.5})}});
    addComp(o, J{{"type", "Trigger"}});
    Mat band = col("#3fbf5f");
    band.alpha = 0.55;
    addChild(o, part("Band", "Cube", {0, 0.015, 0}, {roadWidth - 0.4, 0.02, 1.2}, band, {}, false));
    for (int s : {-1, 1}) {
        const double x = s * (roadWidth / 2 + 0.4);
        addChild(o, part("Post", "Cylinder", {x, 1.4, 0}, {0.12, 2.8, 0.12}, col("#e8e8e8")));
        addChild(o, part("Flag", "Cube", {x - s * 0.45, 2.5, 0}, {0.8, 0.5, 0.04}, glow("#3fbf5f"), {}, false));
    }
    return o;
}

// Road works across one lane: cars stop behind it ("Collider").
J roadWorks() {
    J o = object("Road Works");
    J box = object("Blocker", {0, 0.8, 0}, {}, {2.8, 1.6, 0.6});
    box["tag"] = "Collider";
    addComp(box, boxCollider());
    addChild(o, box);
    addChild(o, part("Board", "Cube", {0, 0.9, 0}, {2.8, 0.5, 0.1}, tex("Textures/barrier_stripes", 1, 1)));
    for (int s : {-1, 1}) {
        addChild(o, part("Leg", "Cube", {s * 1.25, 0.5, 0}, {0.1, 1.0, 0.1}, col("#dddddd"), {}, false));
        addChild(o, part("Lamp", "Cube", {s * 1.25, 1.2, 0}, {0.14, 0.14, 0.14}, glow("#ffb000"), {}, false));
    }
    for (int i = 0; i < 3; ++i)
        addChild(o, instance("Level/Cone", "Cone", {-1.0 + i, 0, -1.4 - 0.2 * i}));
    return o;
}

}  // namespace

double carHalfLength(CarModel m) { return dims(m).length / 2; }

std::string carTemplate(CarModel m, bool turning) {
    return std::string("Traffic/") + (turning ? "Turning" : "") + (m == CarModel::Van ? "Van" : "Hatchback");
}

const char* carPaint(int i) {
    static const char* kPaints[] = {"#c0392b", "#2e86ab", "#f1c40f", "#ecf0f1", "#27ae60",
                                    "#8e44ad", "#e67e22", "#7f8c8d", "#16a085", "#34495e"};
    return kPaints[((i % 10) + 10) % 10];
}

J paintOverrides(CarModel m, const std::string& paint) {
    J o;
    o["Body"]["MeshRenderer"]["materials"] = J::array({J{{"color", paint}}});
    if (m == CarModel::Hatchback) o["Roof"]["MeshRenderer"]["materials"] = J::array({J{{"color", paint}}});
    return o;
}

std::vector<std::pair<std::string, J>> trafficPieces() {
    std::vector<std::pair<std::string, J>> out;
    for (CarModel m : {CarModel::Hatchback, CarModel::Van})
        for (bool turning : {false, true}) out.push_back({carTemplate(m, turning) + ".json", tpl(car(m, turning))});
    out.push_back({"Level/ArrowMesh.mesh.json", arrowMesh()});
    out.push_back({"Level/Checkpoint.json", tpl(checkpoint(kRoadWidth))});
    out.push_back({"Level/RoadWorks.json", tpl(roadWorks())});
    return out;
}

}  // namespace lv
