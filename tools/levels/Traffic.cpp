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

// A mesh document built from flat-shaded boxes and prisms, each face in one
// colour (vertex colours, multiplied by the material's colour).
struct MeshDoc {
    J verts = J::array(), tris = J::array(), cols = J::array();
    void tri(V3 a, V3 b, V3 c, V3 outward, const std::string& hex) {
        // Faces wind so that cross(b - a, c - a) points out of the solid.
        const V3 u = b - a, v = c - a;
        const V3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        if (n.x * outward.x + n.y * outward.y + n.z * outward.z < 0) std::swap(b, c);
        const int base = (int)verts.size();
        unsigned rgb = 0xffffff;
        if (hex.size() == 7) rgb = (unsigned)std::stoul(hex.substr(1), nullptr, 16);
        const J colour = J::array({r3(((rgb >> 16) & 255) / 255.0), r3(((rgb >> 8) & 255) / 255.0), r3((rgb & 255) / 255.0)});
        for (const V3& p : {a, b, c}) {
            verts.push_back(arr(p));
            cols.push_back(colour);
        }
        for (int k = 0; k < 3; ++k) tris.push_back(base + k);
    }
    void quad(V3 a, V3 b, V3 c, V3 d, V3 outward, const std::string& hex) {
        tri(a, b, c, outward, hex);
        tri(a, c, d, outward, hex);
    }
    void box(V3 c, V3 size, const std::string& hex) {
        const V3 h = size * 0.5;
        for (int axis = 0; axis < 3; ++axis)
            for (int s : {-1, 1}) {
                V3 n{axis == 0 ? (double)s : 0, axis == 1 ? (double)s : 0, axis == 2 ? (double)s : 0};
                // Two directions across the face.
                V3 u{axis == 0 ? 0 : 1.0, axis == 0 ? 1.0 : 0, 0};
                if (axis == 1) u = {1, 0, 0};
                V3 v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
                auto corner = [&](double a, double b) {
                    return V3{c.x + n.x * h.x + (u.x * a + v.x * b) * h.x, c.y + n.y * h.y + (u.y * a + v.y * b) * h.y,
                              c.z + n.z * h.z + (u.z * a + v.z * b) * h.z};
                };
                quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), n, hex);
            }
    }
    // A prism about the x axis: a wheel of radius r and width w.
    void wheel(V3 c, double r, double w, const std::string& hex, int sides = 10) {
        for (int i = 0; i < sides; ++i) {
            const double a0 = 2 * M_PI * i / sides, a1 = 2 * M_PI * (i + 1) / sides;
            const V3 p0{0, std::cos(a0) * r, std::sin(a0) * r}, p1{0, std::cos(a1) * r, std::sin(a1) * r};
            const V3 l{-w / 2, 0, 0}, rt{w / 2, 0, 0};
            const V3 mid = (p0 + p1) * 0.5;
            quad(c + p0 + l, c + p1 + l, c + p1 + rt, c + p0 + rt, mid, hex);
            tri(c + l, c + p0 + l, c + p1 + l, {-1, 0, 0}, hex);
            tri(c + rt, c + p0 + rt, c + p1 + rt, {1, 0, 0}, hex);
        }
    }
    J doc(bool coloured = true) const {
        J d{{"vertices", verts}, {"triangles", tris}};
        if (coloured) d["colors"] = cols;
        return d;
    }
};

struct CarMeshes {
    MeshDoc body, details, head, tail;
};

// One car model as four meshes: the painted body, the details in their own
// colours (glass, trim, wheels), and the head and tail lights, which glow.
CarMeshes carMeshes(CarModel m) {
    const Dims d = dims(m);
    const double L = d.length, W = d.width, r = d.wheelR;
    const double sill = r + 0.15;
    CarMeshes out;
    out.body.box({0, sill + d.bodyH / 2, 0}, {W, d.bodyH, L}, "#ffffff");
    out.details.box({0, sill - 0.06, 0}, {W - 0.1, 0.16, L - 0.3}, kTrim);
    if (m == CarModel::Van) {
        // Tall box body: windscreen and side windows in the front third, a white roof and stripe.
        out.details.box({0, sill + d.bodyH - 0.4, L / 2 + 0.01}, {W - 0.2, 0.6, 0.06}, kGlass);
        for (int s : {-1, 1}) out.details.box({s * (W / 2 + 0.01), sill + d.bodyH - 0.4, L / 2 - 0.75}, {0.04, 0.5, 1.1}, kGlass);
        out.details.box({0, sill + d.bodyH + 0.04, -0.2}, {W - 0.1, 0.08, L - 0.6}, "#e9e9e6");
        out.details.box({0, sill + 0.45, -0.3}, {W + 0.02, 0.14, L - 1.4}, "#f2f2f2");
    } else {
        // Glasshouse set back from the bonnet under a roof in the body colour.
        const double cabL = 2.1, cabZ = -0.35;
        out.details.box({0, sill + d.bodyH + d.cabinH / 2, cabZ}, {W - 0.2, d.cabinH, cabL}, kGlass);
        out.body.box({0, sill + d.bodyH + d.cabinH + 0.03, cabZ - 0.05}, {W - 0.16, 0.07, cabL - 0.1}, "#ffffff");
    }
    out.details.box({0, sill + 0.05, L / 2 + 0.04}, {W - 0.05, 0.22, 0.12}, kTrim);
    out.details.box({0, sill + 0.05, -L / 2 - 0.04}, {W - 0.05, 0.22, 0.12}, kTrim);
    for (int s : {-1, 1}) {
        out.head.box({s * (W / 2 - 0.3), sill + d.bodyH * 0.55, L / 2 + 0.01}, {0.36, 0.16, 0.05}, "#ffffff");
        out.tail.box({s * (W / 2 - 0.22), sill + d.bodyH * 0.6, -L / 2 - 0.01}, {0.26, 0.2, 0.05}, "#ffffff");
    }
    const double wx = W / 2 - 0.12;
    for (int s : {-1, 1})
        for (int e : {-1, 1}) {
            const V3 c{s * wx, r, e * d.wheelbase / 2};
            out.details.wheel(c, r, 0.24, kTyre);
            out.details.wheel(c + V3{s * 0.02, 0, 0}, 0.55 * r, 0.26, kHub, 8);
        }
    return out;
}

std::string modelName(CarModel m) { return m == CarModel::Van ? "Van" : "Hatchback"; }
std::string meshPath(CarModel m, const char* part) { return "Traffic/" + modelName(m) + part; }

J car(CarModel m, bool turning) {
    const Dims d = dims(m);
    const double L = d.length, W = d.width, r = d.wheelR;
    J root = object(modelName(m));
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
    // Few objects per car: the physics and the renderer see each of them every frame.
    addChild(root, part("Body", meshPath(m, "Body"), {}, {1, 1, 1}, col("#c0392b")));
    addChild(root, part("Details", meshPath(m, "Details"), {}, {1, 1, 1}, col("#ffffff")));
    addChild(root, part("Head Lights", meshPath(m, "HeadLights"), {}, {1, 1, 1}, glow("#fff4c8"), {}, false));
    addChild(root, part("Tail Lights", meshPath(m, "TailLights"), {}, {1, 1, 1}, glow("#d92b2b"), {}, false));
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

J paintOverrides(const std::string& paint) {
    J o;
    o["Body"]["MeshRenderer"]["materials"] = J::array({J{{"color", paint}}});
    return o;
}

std::vector<std::pair<std::string, J>> trafficPieces() {
    std::vector<std::pair<std::string, J>> out;
    for (CarModel m : {CarModel::Hatchback, CarModel::Van}) {
        for (bool turning : {false, true}) out.push_back({carTemplate(m, turning) + ".json", tpl(car(m, turning))});
        const CarMeshes cm = carMeshes(m);
        out.push_back({meshPath(m, "Body") + ".mesh.json", cm.body.doc(false)});
        out.push_back({meshPath(m, "Details") + ".mesh.json", cm.details.doc()});
        out.push_back({meshPath(m, "HeadLights") + ".mesh.json", cm.head.doc(false)});
        out.push_back({meshPath(m, "TailLights") + ".mesh.json", cm.tail.doc(false)});
    }
    out.push_back({"Level/ArrowMesh.mesh.json", arrowMesh()});
    out.push_back({"Level/Checkpoint.json", tpl(checkpoint(kRoadWidth))});
    out.push_back({"Level/RoadWorks.json", tpl(roadWorks())});
    return out;
}

}  // namespace lv
