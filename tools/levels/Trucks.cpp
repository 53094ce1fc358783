// The six player trucks, built from primitives. The root sits just under the
// cab roof, so the follow cameras (which aim at the root) look over the truck
// at the road ahead.
// The parts are laid out around the chassis centre inside a child "Rig".
#include "Trucks.h"

#include "PhysicsJson.h"
#include "Trailers.h"

namespace lv {

namespace {

const char* kWindow = "#1b2430";
const char* kChrome = "#d9dde2";
const char* kTyre = "#141414";
const char* kRim = "#9aa0a6";
const char* kFrame = "#2b2d31";

}  // namespace

J wheelVisual(const std::string& suffix, double r, double width, bool left) {
    // Spins about its own x axis; the meshes lie along x.
    J wheel = object("Wheel " + suffix);
    wheel["id"] = "wheel" + suffix;
    const double side = left ? -1 : 1;
    addChild(wheel, part("Tyre", "Cylinder", {}, {2 * r, width, 2 * r}, col(kTyre), {0, 0, 90}));
    addChild(wheel, part("Rim", "Cylinder", {side * 0.02, 0, 0}, {1.25 * r, width + 0.02, 1.25 * r}, col(kRim), {0, 0, 90}));
    // Two crossed spokes and a hub make the spin visible.
    const double face = side * (width / 2 + 0.02);
    addChild(wheel, part("Spoke A", "Cube", {face, 0, 0}, {0.04, 1.15 * r, 0.12}, col("#5c6166"), {}, false));
    addChild(wheel, part("Spoke B", "Cube", {face, 0, 0}, {0.04, 0.12, 1.15 * r}, col("#5c6166"), {}, false));
    addChild(wheel, part("Hub", "Cylinder", {face, 0, 0}, {0.3 * r, 0.06, 0.3 * r}, col(kChrome), {0, 0, 90}, false));
    return wheel;
}

std::vector<TruckDef> truckDefs() {
    std::vector<TruckDef> t(6);
    // name, paint, kind, length, width, cab length, cab height, wheel radius, wheelbase, mass, top speed
    t[0] = {1, "#d8262c", TruckKind::Van, 4.6, 1.95, 4.6, 2.0, 0.36, 2.9, 2000, 58, 0};
    t[1] = {2, "#1f5fbf", TruckKind::Box, 5.6, 2.15, 1.9, 2.1, 0.42, 3.4, 4200, 62, 0};
    t[2] = {3, "#f2c318", TruckKind::Dump, 5.8, 2.2, 2.0, 2.2, 0.46, 3.6, 5600, 66, 0};
    t[3] = {4, "#f4f4f2", TruckKind::Tanker, 6.2, 2.2, 2.0, 2.25, 0.46, 3.9, 6400, 70, 0};
    t[4] = {5, "#2f9e44", TruckKind::Flatbed, 6.4, 2.25, 2.1, 2.3, 0.48, 4.1, 7000, 72, 104};
    t[5] = {6, "#ef7d1a", TruckKind::Tractor, 5.6, 2.3, 2.6, 2.6, 0.5, 3.6, 7600, 78, 124};
    return t;
}

double truckLift(const TruckDef& d) { return -0.25 + d.cabHeight - 0.1; }
double truckRideHeight(const TruckDef& d) { return d.radius + kWheelDrop + truckLift(d); }

std::string cabMeshPath(const TruckDef& d) { return "Trucks/Meshes/Cab" + std::to_string(d.n); }

J panelBox(V3 size, int n) {
    J verts = J::array(), tris = J::array(), uv = J::array();
    const V3 h = size * 0.5;
    // Corner a and the edges to b and d of each face, turning as the engine's cube does.
    struct Face { V3 a, e1, e2; };
    const Face faces[6] = {
        {{-h.x, -h.y, -h.z}, {0, size.y, 0}, {size.x, 0, 0}},   // back
        {{h.x, -h.y, h.z}, {0, size.y, 0}, {-size.x, 0, 0}},    // front
        {{-h.x, -h.y, h.z}, {0, size.y, 0}, {0, 0, -size.z}},   // left
        {{h.x, -h.y, -h.z}, {0, size.y, 0}, {0, 0, size.z}},    // right
        {{-h.x, h.y, -h.z}, {0, 0, size.z}, {size.x, 0, 0}},    // top
        {{-h.x, -h.y, h.z}, {0, 0, -size.z}, {size.x, 0, 0}},   // bottom
    };
    int base = 0;
    for (const Face& f : faces) {
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                verts.push_back(arr(f.a + f.e1 * (double(i) / n) + f.e2 * (double(j) / n)));
                uv.push_back(J::array({r3(double(j) / n), r3(double(i) / n)}));
            }
        auto at = [&](int i, int j) { return base + i * (n + 1) + j; };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), dd = at(i, j + 1);
                for (int k : {a, b, c, a, c, dd}) tris.push_back(k);
            }
        base += (n + 1) * (n + 1);
    }
    return J{{"vertices", verts}, {"triangles", tris}, {"uv", uv}};
}

std::vector<std::pair<std::string, J>> truckMeshes(const TruckDef& d) {
    return {{cabMeshPath(d), panelBox({d.width, d.cabHeight, d.cabLength}, 6)}};
}

J skidSoundTemplate() {
    J o = object("Skid Sound");
    addComp(o, J{{"type", "AudioSource"}, {"clip", "Sounds/skid"}, {"playOnAwake", true}, {"loop", false}, {"volume", 0.35}});
    addComp(o, J{{"type", "DestroyObj"}, {"destroyAfter", 0.3}});
    return J{{"object", o}};
}

J truckTemplate(const TruckDef& d, const TrailerSpec* trailer) {
    const double L = d.length, W = d.width, r = d.radius;
    const double ground = -(r + kWheelDrop);      // local y of the road under the truck at rest
    const double floorY = -0.25;                  // bottom of cab and bodywork
    const double cabTop = floorY + d.cabHeight;
    const double front = L / 2, rear = -L / 2;
    const double cabBack = front - d.cabLength;

    J root = object("Truck" + std::to_string(d.n));
    root["tag"] = "Truck";
    root["id"] = "truck";

    // ---- physics ----
    addComp(root, rigidbody(d.mass, 0.05, 0.8, true));
    const double lift = truckLift(d);
    J rig = object("Rig", {0, -lift, 0});

    // ---- visuals ----
    J body = object("Bodywork");
    addChild(body, part("Chassis", "Cube", {0, -0.45, 0}, {W - 0.5, 0.3, L - 0.2}, col(kFrame)));
    // Cab
    {
        // A panelled box of its own, fine enough to dent where it is hit; its
        // hull is also the cab's collider, which dents with it.
        J cab = object("Cab", {0, (floorY + cabTop) / 2, front - d.cabLength / 2});
        cab["id"] = "cab";
        addMesh(cab, cabMeshPath(d), col(d.paint));
        addComp(cab, J{{"type", "MeshCollider"}, {"mesh", cabMeshPath(d)}, {"convex", true}});
        addChild(body, cab);
    }
    addChild(body, part("Cab Roof", "Cube", {0, cabTop + 0.04, front - d.cabLength / 2 - 0.05},
                        {W - 0.3, 0.08, d.cabLength - 0.3}, col(d.paint)));
    const double winH = d.cabHeight * 0.38;
    const double winY = cabTop - winH / 2 - 0.15;
    addChild(body, part("Windscreen", "Cube", {0, winY, front + 0.01}, {W - 0.3, winH, 0.04}, col(kWindow), {}, false));
    const double sideLen = std::min(1.4, d.cabLength * 0.55);
    for (int s : {-1, 1})
        addChild(body, part(s < 0 ? "Window L" : "Window R", "Cube",
                            {s * (W / 2 + 0.01), winY, front - 0.25 - sideLen / 2}, {0.04, winH, sideLen},
                            col(kWindow), {}, false));
    // Chrome bumper, grille, headlights
    {
        J bumper = part("Bumper", "Cube", {0, floorY + 0.05, front + 0.1}, {W + 0.05, 0.28, 0.22}, col(kChrome));
        bumper["id"] = "bumper";
        addChild(body, bumper);
    }
    addChild(body, part("Grille", "Cube", {0, floorY + 0.5, front + 0.02}, {W * 0.5, 0.5, 0.05}, col(kChrome), {}, false));
    for (int s : {-1, 1})
        addChild(body, part(s < 0 ? "Headlight L" : "Headlight R", "Cube",
                            {s * (W / 2 - 0.28), floorY + 0.5, front + 0.03}, {0.34, 0.2, 0.05},
                            glow("#fff4c8"), {}, false));
    // Mirrors
    for (int s : {-1, 1}) {
        J mirror = part(s < 0 ? "Mirror L" : "Mirror R", "Cube", {s * (W / 2 + 0.18), winY, front - 0.3}, {0.08, 0.35, 0.2},
                        col(kFrame), {}, false);
        mirror["id"] = s < 0 ? "mirrorL" : "mirrorR";
        addChild(body, mirror);
    }

    double bodyTop = cabTop;
    switch (d.kind) {
        case TruckKind::Van:
            // One body: a band of paint and a side stripe mark it as a delivery van.
            addChild(body, part("Side Stripe L", "Cube", {-W / 2 - 0.005, floorY + 0.7, -0.3}, {0.02, 0.22, L - 1.6},
                                col("#ffffff"), {}, false));
            addChild(body, part("Side Stripe R", "Cube", {W / 2 + 0.005, floorY + 0.7, -0.3}, {0.02, 0.22, L - 1.6},
                                col("#ffffff"), {}, false));
            addChild(body, part("Rear Doors", "Cube", {0, (floorY + cabTop) / 2, rear - 0.01}, {W - 0.2, d.cabHeight - 0.3, 0.04},
                                col("#b51f24"), {}, false));
            break;
        case TruckKind::Box: {
            const double h = 2.4, len = cabBack - rear - 0.2;
            addChild(body, part("Cargo Box", "Cube", {0, floorY + h / 2 + 0.05, rear + len / 2}, {W + 0.05, h, len},
                                col("#eef0f2")));
            addChild(body, part("Cargo Stripe L", "Cube", {-W / 2 - 0.03, floorY + 0.6, rear + len / 2}, {0.02, 0.3, len},
                                col(d.paint), {}, false));
            addChild(body, part("Cargo Stripe R", "Cube", {W / 2 + 0.03, floorY + 0.6, rear + len / 2}, {0.02, 0.3, len},
                                col(d.paint), {}, false));
            bodyTop = std::max(bodyTop, floorY + h + 0.05);
            break;
        }
        case TruckKind::Dump: {
            const double h = 1.3, len = cabBack - rear - 0.15;
            const double cz = rear + len / 2;
            addChild(body, part("Bed Floor", "Cube", {0, floorY + 0.1, cz}, {W, 0.2, len}, col("#3a3a3a")));
            for (int s : {-1, 1})
                addChild(body, part(s < 0 ? "Bed Side L" : "Bed Side R", "Cube", {s * (W / 2 - 0.06), floorY + h / 2, cz},
                                    {0.12, h, len}, col(d.paint)));
            addChild(body, part("Bed Front", "Cube", {0, floorY + h / 2 + 0.15, cz + len / 2 - 0.06}, {W, h + 0.3, 0.12}, col(d.paint)));
            addChild(body, part("Bed Tail", "Cube", {0, floorY + h / 2, rear + 0.06}, {W, h, 0.12}, col(d.paint)));
            addChild(body, part("Gravel", "Cube", {0, floorY + h * 0.55, cz}, {W - 0.3, h * 0.7, len - 0.4}, col("#8a7f6e"), {}, false));
            bodyTop = std::max(bodyTop, floorY + h + 0.3);
            break;
        }
        case TruckKind::Tanker: {
            const double len = cabBack - rear - 0.3, dia = 1.75;
            const double cz = rear + len / 2 + 0.1;
            addChild(body, part("Tank", "Cylinder", {0, floorY + dia / 2 + 0.1, cz}, {dia, len, dia}, col("#c8ccd0"), {90, 0, 0}));
            addChild(body, part("Tank Band Front", "Cylinder", {0, floorY + dia / 2 + 0.1, cz + len / 3}, {dia + 0.04, 0.15, dia + 0.04},
                                col(d.paint), {90, 0, 0}, false));
            addChild(body, part("Tank Band Rear", "Cylinder", {0, floorY + dia / 2 + 0.1, cz - len / 3}, {dia + 0.04, 0.15, dia + 0.04},
                                col(d.paint), {90, 0, 0}, false));
            addChild(body, part("Walkway", "Cube", {0, floorY + dia + 0.12, cz}, {0.5, 0.05, len * 0.8}, col(kFrame), {}, false));
            bodyTop = std::max(bodyTop, floorY + dia + 0.15);
            break;
        }
        case TruckKind::Flatbed: {
            const double len = cabBack - rear - 0.15;
            const double cz = rear + len / 2;
            addChild(body, part("Deck", "Cube", {0, floorY + 0.1, cz}, {W, 0.2, len}, col("#6b4f2e")));
            addChild(body, part("Headboard", "Cube", {0, floorY + 0.75, cabBack - 0.12}, {W, 1.3, 0.1}, col(kFrame)));
            addChild(body, part("Crate A", "Cube", {-0.5, floorY + 0.75, cz + 1.2}, {1.1, 1.1, 1.3}, col("#b07a3c")));
            addChild(body, part("Crate B", "Cube", {0.55, floorY + 0.65, cz + 1.0}, {1.0, 0.9, 1.1}, col("#c48c47")));
            addChild(body, part("Crate C", "Cube", {0, floorY + 0.7, cz - 1.3}, {1.6, 1.0, 1.2}, col("#a86f35")));
            addChild(body, part("Strap", "Cube", {0, floorY + 1.21, cz + 1.2}, {W + 0.02, 0.04, 0.12}, col("#f2b233"), {}, false));
            bodyTop = std::max(bodyTop, floorY + 1.3);
            break;
        }
        case TruckKind::Tractor: {
            // Sleeper cab with twin exhaust stacks and a fifth-wheel plate behind.
            addChild(body, part("Sleeper", "Cube", {0, floorY + d.cabHeight * 0.45 + 0.2, cabBack - 0.5},
                                {W - 0.1, d.cabHeight * 0.9 - 0.2, 1.0}, col(d.paint)));
            addChild(body, part("Air Dam", "Cube", {0, cabTop + 0.3, front - 0.9}, {W - 0.3, 0.6, 1.0}, col(d.paint), {-12, 0, 0}));
            for (int s : {-1, 1})
                addChild(body, part(s < 0 ? "Stack L" : "Stack R", "Cylinder", {s * (W / 2 - 0.05), cabTop - 0.2, cabBack - 1.05},
                                    {0.16, 1.6, 0.16}, col(kChrome)));
            addChild(body, part("Fifth Wheel", "Cylinder", {0, floorY + 0.05, rear + 1.3}, {1.3, 0.12, 1.3}, col("#3a3a3a")));
            for (int s : {-1, 1})
                addChild(body, part(s < 0 ? "Fuel Tank L" : "Fuel Tank R", "Cylinder", {s * (W / 2 - 0.25), floorY - 0.05, front - d.cabLength - 0.4},
                                    {0.55, 1.1, 0.55}, col(kChrome), {90, 0, 0}));
            addChild(body, part("Mud Flap L", "Cube", {-W / 2 + 0.2, floorY - 0.15, rear + 0.15}, {0.5, 0.6, 0.04}, col(kTyre), {}, false));
            addChild(body, part("Mud Flap R", "Cube", {W / 2 - 0.2, floorY - 0.15, rear + 0.15}, {0.5, 0.6, 0.04}, col(kTyre), {}, false));
            bodyTop = std::max(bodyTop, cabTop + 0.6);
            break;
        }
    }
    // Rear: light housings that are always there.
    for (int s : {-1, 1})
        addChild(body, part(s < 0 ? "Tail Housing L" : "Tail Housing R", "Cube", {s * (W / 2 - 0.22), floorY + 0.35, rear - 0.02},
                            {0.36, 0.22, 0.05}, col("#5a1010"), {}, false));
    addChild(body, part("Rear Bumper", "Cube", {0, floorY + 0.02, rear - 0.05}, {W, 0.18, 0.12}, col(kFrame)));
    addChild(rig, body);

    // Brake lights (on while braking) and reverse lights (on while reversing).
    J tail = object("TailLights");
    tail["id"] = "tailLights";
    tail["active"] = false;
    for (int s : {-1, 1})
        addChild(tail, part(s < 0 ? "Brake L" : "Brake R", "Cube", {s * (W / 2 - 0.22), floorY + 0.35, rear - 0.05},
                            {0.38, 0.24, 0.03}, glow("#ff2020"), {}, false));
    addChild(rig, tail);
    J rev = object("ReverseLights");
    rev["id"] = "reverseLights";
    rev["active"] = false;
    for (int s : {-1, 1})
        addChild(rev, part(s < 0 ? "Reverse L" : "Reverse R", "Cube", {s * (W / 2 - 0.52), floorY + 0.35, rear - 0.05},
                           {0.18, 0.16, 0.03}, glow("#ffffff"), {}, false));
    addChild(rig, rev);

    // The reverse beeper plays while its object is active.
    J beeper = object("RevSound", {0, 0, rear});
    beeper["id"] = "revSound";
    beeper["active"] = false;
    addComp(beeper, J{{"type", "AudioSource"}, {"clip", "Sounds/reverse_beeper"}, {"loop", true}, {"playOnAwake", true}, {"volume", 0.5}});
    addChild(rig, beeper);

    // A parachute over the truck during the intro flight.
    J chute = object("Parasuit", {0, bodyTop + 4.5, 0});
    chute["id"] = "parasuit";
    const double cw = std::max(W + 2.5, 4.5), cl = std::max(L * 0.7, 4.5);
    addChild(chute, part("Canopy", "Sphere", {}, {cw, 1.6, cl}, col("#f24848")));
    addChild(chute, part("Canopy Stripe", "Sphere", {0, 0.06, 0}, {cw * 0.35, 1.62, cl * 1.01}, col("#ffffff"), {}, false));
    // No cords: the intro's close framing never shows the canopy, and cords
    // alone would read as rods rising from the roof.
    addChild(rig, chute);

    // What the map camera looks down on; found only while this truck is active.
    J marker = object("Map Marker");
    marker["tag"] = "mapView";
    addChild(rig, marker);

    // ---- body collider: behind the cab (whose own hull is its collider), down to a hand above the road.
    // It contains the root, so the truck's own downward ray starts inside it and never sees it; a van
    // is all cab, and its cab's hull does the same. ----
    if (d.cabLength < L - 0.01) {
        const double bottom = ground + 0.3;
        const double from = rear - 0.15, to = cabBack;
        J box = object("Body", {0, (bottom + bodyTop) / 2, (from + to) / 2}, {}, {W, bodyTop - bottom, to - from});
        addComp(box, boxCollider());
        addChild(rig, box);
    }

    // ---- wheels: colliders 0-3, spinning meshes 4-7, steering pivots 8-9 ----
    const double half = W / 2 - 0.3;
    const double zf = d.wheelbase / 2 + (front + rear) / 2 + 0.35, zr = -d.wheelbase / 2 + (front + rear) / 2 + 0.35;
    WheelSpec ws;
    ws.radius = r;
    ws.mass = 20 + 150 * (r - 0.36);  // heavier tyres on bigger trucks
    ws.suspensionDistance = 0.22;
    ws.targetPosition = 0.5;
    const double sag = 0.05;  // the load sinks the wheel this far past its rest point
    ws.spring = d.mass * 9.81 / 4 / sag;
    ws.damper = 2 * std::sqrt(ws.spring * d.mass / 4) * 0.5;
    ws.motorGain = d.motorGain();
    ws.brakeGain = d.brakeGain();
    // The wheel centre settles at -kWheelDrop: the suspension top sits its rest extension above.
    const double restExtension = ws.suspensionDistance * (1 - ws.targetPosition) - sag;
    struct Corner { const char* id; const char* suffix; double x, z; bool left; };
    const Corner corners[4] = {{"wcFL", "FL", -half, zf, true}, {"wcFR", "FR", half, zf, false},
                               {"wcRL", "RL", -half, zr, true}, {"wcRR", "RR", half, zr, false}};
    J wheelsField = J::array();
    for (const Corner& c : corners) {
        // The collider's origin is the top of the suspension travel.
        J wc = object("WheelCollider " + std::string(c.suffix), {c.x, -kWheelDrop + restExtension, c.z});
        wc["id"] = c.id;
        addComp(wc, wheelCollider(ws));
        // Front wheels mark the road when they slide; the driven rear ones also when they spin up.
        const bool rearWheel = c.suffix[0] == 'R';
        J skid{{"type", rearWheel ? "SkidMarks" : "skidSound"}, {"skidSound", kSkidSoundPath}, {"markWidth", r * 0.55},
               {"skidMaterial", J{{"color", "#141414"}}}};
        if (rearWheel) skid["rearWheel"] = true;
        addComp(wc, skid);
        addChild(rig, wc);
        wheelsField.push_back(c.id);
    }
    const double tyreW = 0.38 + 0.1 * (r - 0.36) / 0.2;
    // Front wheels hang in steering pivots; rear wheels sit on the root.
    J pivotL = object("Pivot FL", {-half, -kWheelDrop, zf});
    pivotL["id"] = "pivotFL";
    addChild(pivotL, wheelVisual("FL", r, tyreW, true));
    J pivotR = object("Pivot FR", {half, -kWheelDrop, zf});
    pivotR["id"] = "pivotFR";
    addChild(pivotR, wheelVisual("FR", r, tyreW, false));
    addChild(rig, pivotL);
    addChild(rig, pivotR);
    J rl = wheelVisual("RL", r, tyreW, true);
    rl["position"] = arr({-half, -kWheelDrop, zr});
    J rr = wheelVisual("RR", r, tyreW, false);
    rr["position"] = arr({half, -kWheelDrop, zr});
    addChild(rig, rl);
    addChild(rig, rr);
    for (const char* id : {"wheelFL", "wheelFR", "wheelRL", "wheelRR", "pivotFL", "pivotFR"}) wheelsField.push_back(id);

    addChild(root, rig);
    if (trailer) addChild(root, trailerObject(d, *trailer, "truck"));

    // ---- behaviour and sound ----
    J drive{{"type", "DriveScript"},
            {"wheels", wheelsField},
            {"tailLights", "tailLights"},
            {"reverseLights", "reverseLights"},
            {"Parasuit", "parasuit"},
            {"TopSpeed", d.topSpeed},
            {"crash", "Sounds/crash"},
            {"revSound", "revSound"},
            {"centerOfMass", arr({0, -0.35 - lift, 0.1})}};
    if (d.enginePower > 0) drive["enginePower"] = d.enginePower;
    addComp(root, drive);
    addComp(root, J{{"type", "wheelposition"},
                    {"wheelFL", "wcFL"}, {"wheelFR", "wcFR"}, {"wheelRL", "wcRL"}, {"wheelRR", "wcRR"},
                    {"wheelFLTrans", "wheelFL"}, {"wheelFRTrans", "wheelFR"},
                    {"wheelRLTrans", "wheelRL"}, {"wheelRRTrans", "wheelRR"}});
    addComp(root, J{{"type", "CarDamage"},
                    {"DeformMeshes", J::array({"cab"})},
                    {"DeformNodes", J::array({"mirrorL", "mirrorR", "bumper"})},
                    {"DeformColliders", J::array({"cab"})}});
    // First audio source: the engine loop (and the crash thumps).
    addComp(root, J{{"type", "AudioSource"}, {"clip", "Sounds/engine_loop"}, {"loop", true}, {"playOnAwake", false},
                    {"pitch", 1.0}, {"volume", 0.7}});
    return J{{"object", root}};
}

}  // namespace lv
