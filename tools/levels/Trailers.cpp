// Drawbar trailers: a bed on two close axles behind the truck, its drawbar
// ending in a hitch just behind the rear bumper. The axles sit a little
// behind the trailer's centre of mass, so the hitch carries a small share of
// its weight and the trailer tracks the truck without pitching.
#include "Trailers.h"

#include <cmath>

#include "PhysicsJson.h"
#include "Trucks.h"

namespace lv {

namespace {

constexpr double kBedLength = 6.0;
constexpr double kBedTop = 1.15;      // above the road
constexpr double kHitchHeight = 0.75; // above the road
constexpr double kHitchBehind = 0.35; // behind the truck's rear face
constexpr double kDrawbar = 1.6;      // hitch to the front of the bed
constexpr double kAxleA = -0.35, kAxleB = -1.4;  // along the bed, from its centre

struct Piece {
    const char* name;
    double w, h, len;   // bounding size
    double mass;
    int perRow;
};

// Pieces of a row fill the loading width, so a row moves as one: it holds in
// a careful corner and slides into a rail in a hard turn.
constexpr double kRowGap = 0.02;

Piece piece(CargoKind k, double inner = 2.0) {
    auto across = [&](int n) { return (inner - kRowGap * (n + 1)) / n; };
    switch (k) {
        case CargoKind::Crate: return {"Crate", across(2), 0.95, 1.1, 140, 2};
        case CargoKind::Barrel: return {"Barrel", across(4), 0.95, across(4), 90, 4};
        case CargoKind::Pipe: return {"Pipes", across(2), 0.34, 2.6, 180, 2};
    }
    return {"Crate", across(2), 1, 1, 100, 2};
}

// Rows of the cargo from the front of the bed: (kind, count).
std::vector<std::pair<CargoKind, int>> rows(const std::vector<CargoKind>& cargo) {
    std::vector<std::pair<CargoKind, int>> out;
    for (CargoKind k : cargo) {
        if (!out.empty() && out.back().first == k && out.back().second < piece(k).perRow) ++out.back().second;
        else out.push_back({k, 1});
    }
    return out;
}

double rowsLength(const std::vector<CargoKind>& cargo) {
    double len = 0;
    for (auto& [k, n] : rows(cargo)) len += piece(k).len + 0.15;
    return len;
}

J cargoPiece(CargoKind k, double inner, V3 pos, int index) {
    const Piece p = piece(k, inner);
    J o = object(std::string(p.name) + " " + std::to_string(index + 1), pos);
    addComp(o, rigidbody(p.mass, 0.05, 0.3, true));
    switch (k) {
        case CargoKind::Crate: {
            addChild(o, part("Box", "Cube", {}, {p.w, p.h, p.len}, col(index % 2 ? "#b07a3c" : "#c48c47")));
            addChild(o, part("Slat", "Cube", {0, 0, 0}, {p.w + 0.02, 0.12, p.len + 0.02}, col("#8a5a2b"), {}, false));
            addComp(o, J{{"type", "BoxCollider"}, {"size", J::array({p.w, p.h, p.len})}});
            break;
        }
        case CargoKind::Barrel: {
            addChild(o, part("Drum", "Cylinder", {}, {p.w, p.h / 2, p.w}, col(index % 2 ? "#2f6fb3" : "#c23b30")));
            addChild(o, part("Hoop", "Cylinder", {0, 0.18, 0}, {p.w + 0.02, 0.025, p.w + 0.02}, col("#3a3a3a"), {}, false));
            addChild(o, part("Hoop", "Cylinder", {0, -0.18, 0}, {p.w + 0.02, 0.025, p.w + 0.02}, col("#3a3a3a"), {}, false));
            // A box a little inside the drum: a hull of the round drum rocks on its rim and never rests.
            addComp(o, J{{"type", "BoxCollider"}, {"size", J::array({p.w * 0.9, p.h, p.w * 0.9})}});
            break;
        }
        case CargoKind::Pipe: {
            // A strapped bundle of three: it slides as one, it does not roll about.
            const double d = p.h;
            const double step = (p.w - d) / 2;
            for (int i = -1; i <= 1; ++i)
                addChild(o, part("Tube", "Cylinder", {i * step, 0, 0}, {d, p.len / 2, d}, col("#8e969e"), {90, 0, 0}));
            for (int i = -1; i <= 1; i += 2)
                addChild(o, part("Strap", "Cube", {0, 0, i * p.len * 0.3}, {p.w + 0.02, d + 0.02, 0.08}, col("#f2b233"), {}, false));
            addComp(o, J{{"type", "BoxCollider"}, {"size", J::array({p.w, p.h, p.len})}});
            break;
        }
    }
    addComp(o, J{{"type", "Cargo"}, {"crash", "cargoWarning"}});
    return o;
}

}  // namespace

std::string trailerProblem(const TrailerSpec& s) {
    if (s.kind == TrailerKind::Box && !s.cargo.empty()) return "a box trailer carries its load inside: no loose cargo";
    const double len = rowsLength(s.cargo);
    if (len > kBedLength - 0.3)
        return "the cargo takes " + std::to_string(len) + " m of a " + std::to_string(kBedLength - 0.3) + " m bed";
    return "";
}

std::string trailerTruckPath(int level, int truck) {
    return "Trucks/Level" + std::to_string(level) + "/Truck" + std::to_string(truck);
}

J trailerObject(const TruckDef& d, const TrailerSpec& s, const std::string& truckId) {
    // Truck-root coordinates: the road lies at -ride height, the rear face at -length/2.
    const double road = -truckRideHeight(d);
    const double hitchZ = -d.length / 2 - 0.06 - kHitchBehind;
    const double bedCentreZ = hitchZ - kDrawbar - kBedLength / 2;
    const double W = std::min(d.width + 0.1, 2.35), L = kBedLength;
    const bool box = s.kind == TrailerKind::Box;
    const double inner = W - 0.4;  // the loading width, some way inside the rails

    J t = object(box ? "Box Trailer" : "Flatbed Trailer", {0, road + kBedTop, bedCentreZ});
    t["id"] = "trailer";
    const double mass = box ? 2200 : 1400;
    addComp(t, rigidbody(mass, 0.05, 0.8, true));
    // The load sits low and ahead of the axles.
    addComp(t, J{{"type", "Trailer"}, {"centerOfMass", arr({0, box ? 0.5 : -0.25, 0.25})}});
    const V3 hitch{0, kHitchHeight - kBedTop, hitchZ - bedCentreZ};
    // The hitch turns freely for yaw and pitch; it holds the roll within a few
    // degrees, so a loaded bed on its narrow axles leans on the truck in a
    // corner instead of tipping over on its own. Yaw is the joint's twist (its
    // first turn), so a trailer at an angle still tells its pitch from its roll.
    addComp(t, J{{"type", "CharacterJoint"}, {"connectedBody", truckId}, {"anchor", arr(hitch)}, {"axis", arr({0, 1, 0})},
                 {"swingAxis", arr({0, 0, 1})}, {"lowTwistLimit", -85}, {"highTwistLimit", 85}, {"swing1Limit", 6},
                 {"swing2Limit", 25}});

    // ---- bed and body ----
    J bed = part("Bed", "Cube", {0, -0.1, 0}, {W, 0.2, L}, col(box ? "#3a3a3a" : "#6b4f2e"));
    addComp(bed, boxCollider());
    addChild(t, bed);
    addChild(t, part("Frame", "Cube", {0, -0.35, -0.2}, {1.1, 0.3, L - 0.6}, col("#2b2d31"), {}, false));
    // Drawbar from under the bed to the hitch eye.
    {
        const V3 a{0, -0.35, L / 2 - 0.4};
        const V3 dir = hitch - a;
        const double len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        const double pitch = -std::atan2(dir.y, dir.z) * 180 / M_PI;
        addChild(t, part("Drawbar", "Cube", (a + hitch) * 0.5, {0.14, 0.12, len}, col("#2b2d31"), {pitch, 0, 0}, false));
        addChild(t, part("Hitch Eye", "Cylinder", hitch, {0.22, 0.05, 0.22}, col("#9aa0a6"), {}, false));
    }
    if (box) {
        const double h = 2.5;
        J body = part("Box", "Cube", {0, h / 2, 0}, {W, h, L}, col("#eef0f2"));
        addComp(body, boxCollider());
        addChild(t, body);
        addChild(t, part("Box Stripe L", "Cube", {-W / 2 - 0.01, 0.5, 0}, {0.02, 0.3, L}, col(d.paint), {}, false));
        addChild(t, part("Box Stripe R", "Cube", {W / 2 + 0.01, 0.5, 0}, {0.02, 0.3, L}, col(d.paint), {}, false));
        addChild(t, part("Rear Doors", "Cube", {0, h / 2, -L / 2 - 0.01}, {W - 0.1, h - 0.1, 0.03}, col("#d5d8dc"), {}, false));
    } else {
        // A headboard against braking, a low tail rail against pulling away.
        J head = part("Headboard", "Cube", {0, 0.45, L / 2 - 0.05}, {W, 0.9, 0.1}, col("#2b2d31"));
        addComp(head, boxCollider());
        addChild(t, head);
        // Low side rails with some room inside them: a row that slides in a hard
        // turn strikes its rail, and tall pieces tip over it.
        for (int side : {-1, 1}) {
            J rail = part(side < 0 ? "Rail L" : "Rail R", "Cube", {side * (W / 2 - 0.03), 0.05, 0}, {0.06, 0.1, L}, col("#f2b233"), {}, false);
            addComp(rail, boxCollider());
            addChild(t, rail);
        }
        J tail = part("Tail Rail", "Cube", {0, 0.05, -L / 2 + 0.03}, {W, 0.1, 0.06}, col("#f2b233"), {}, false);
        addComp(tail, boxCollider());
        addChild(t, tail);
    }
    for (int side : {-1, 1})
        addChild(t, part(side < 0 ? "Tail Light L" : "Tail Light R", "Cube", {side * (W / 2 - 0.2), -0.3, -L / 2 - 0.02},
                         {0.3, 0.16, 0.04}, glow("#c01818"), {}, false));

    // ---- wheels: free-rolling colliders, meshes at rest that spin with the truck's ----
    const double r = d.radius;
    WheelSpec ws;
    ws.radius = r;
    ws.mass = 20;
    ws.suspensionDistance = 0.2;
    ws.targetPosition = 0.5;
    const double sag = 0.04;
    double cargoMass = 0;
    for (CargoKind k : s.cargo) cargoMass += piece(k, inner).mass;
    ws.spring = (mass + cargoMass) * 9.81 / 4 / sag;
    ws.damper = 2 * std::sqrt(ws.spring * (mass + cargoMass) / 4) * 0.5;
    const double restExtension = ws.suspensionDistance * (1 - ws.targetPosition) - sag;
    const double centreY = r - kBedTop;  // wheel centre at rest, trailer coordinates
    const double half = W / 2 - 0.3;
    const double tyreW = 0.38;
    int wi = 0;
    for (double z : {kAxleA, kAxleB})
        for (int side : {-1, 1}) {
            const std::string sfx = std::string(wi < 2 ? "A" : "B") + (side < 0 ? "L" : "R");
            J wc = object("WheelCollider " + sfx, {side * half, centreY + restExtension, z});
            addComp(wc, wheelCollider(ws));
            addChild(t, wc);
            J mesh = wheelVisual("Trailer " + sfx, r, tyreW, side < 0);
            mesh.erase("id");
            mesh["position"] = arr({side * half, centreY, z});
            addComp(mesh, J{{"type", "rotate_me"}});
            addChild(t, mesh);
            ++wi;
        }
    for (int side : {-1, 1})
        addChild(t, part(side < 0 ? "Mudguard L" : "Mudguard R", "Cube", {side * half, centreY + r + 0.06, (kAxleA + kAxleB) / 2},
                         {tyreW + 0.1, 0.05, kAxleA - kAxleB + 2 * r + 0.3}, col("#2b2d31"), {}, false));

    // ---- the crash indicator: a warning sign over the trailer, shown when cargo falls ----
    {
        J warn = object("Cargo Warning", {0, box ? 3.6 : 2.6, 0});
        warn["id"] = "cargoWarning";
        addChild(warn, part("Sign", "Cube", {}, {1.0, 1.0, 0.08}, glow("#e04848"), {0, 0, 45}, false));
        addChild(warn, part("Bar", "Cube", {0, 0.1, -0.06}, {0.14, 0.45, 0.04}, glow("#ffffff"), {}, false));
        addChild(warn, part("Dot", "Cube", {0, -0.25, -0.06}, {0.14, 0.13, 0.04}, glow("#ffffff"), {}, false));
        addChild(t, warn);
    }

    // ---- cargo, front to back ----
    double z = L / 2 - 0.15;  // behind the headboard
    int index = 0;
    for (auto& [k, n] : rows(s.cargo)) {
        const Piece p = piece(k, inner);
        const double zc = z - p.len / 2;
        for (int i = 0; i < n; ++i) {
            // Slots across the bed from the left rail; a short row leaves the right ones free.
            const double x = -inner / 2 + kRowGap + p.w / 2 + i * (p.w + kRowGap);
            addChild(t, cargoPiece(k, inner, {x, p.h / 2 + 0.02, zc}, index++));
        }
        z -= p.len + 0.15;
    }
    return t;
}

}  // namespace lv
