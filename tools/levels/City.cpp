// A city level: grid roads with intersections, blocks of buildings and
// parks, the course with its obstacles and markers, six trucks at the start,
// the follow cameras and the HUD.
#include "City.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "Hud.h"
#include "Pieces.h"
#include "PhysicsJson.h"
#include "Trucks.h"
#include "World.h"

namespace lv {

namespace {

constexpr double kDeg = 180.0 / M_PI;
constexpr int kHudLayer = 5;

struct Seg {
    P2 a, b;
    P2 dir, right;
    double length;
    double yaw;
};

Seg segment(P2 a, P2 b) {
    Seg s;
    s.a = a;
    s.b = b;
    const double dx = b.x - a.x, dz = b.z - a.z;
    s.length = std::hypot(dx, dz);
    s.dir = {dx / s.length, dz / s.length};
    s.right = {s.dir.z, -s.dir.x};
    s.yaw = std::atan2(s.dir.x, s.dir.z) * kDeg;
    return s;
}

P2 at(const Seg& s, double along, double lat) {
    return {s.a.x + s.dir.x * along + s.right.x * lat, s.a.z + s.dir.z * along + s.right.z * lat};
}

struct Rng {
    std::mt19937 g;
    explicit Rng(unsigned seed) : g(seed) {}
    double uni(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(g); }
    bool chance(double p) { return uni(0, 1) < p; }
};

const char* kFacades[] = {"Textures/building_window_grid_sand", "Textures/building_window_grid_brick",
                          "Textures/building_window_grid_slate", "Textures/building_window_grid_teal",
                          "Textures/building_window_grid_cream", "Textures/building_window_grid"};

J building(Rng& rng, const std::string& name, double cx, double cz, double w, double d, double storeys) {
    const double h = storeys * 3.0;
    J o = object(name, {cx, kKerbTop, cz});
    J body = object("Walls", {0, h / 2, 0}, {}, {w, h, d});
    Mat m = tex(kFacades[rng.pick(6)], std::max(1.0, std::round(w / 6)), std::max(1.0, storeys / 2));
    addMesh(body, "Cube", m);
    addComp(body, boxCollider());
    addChild(o, body);
    addChild(o, part("Roof", "Cube", {0, h + 0.2, 0}, {w + 0.4, 0.4, d + 0.4}, col("#4a4d52"), {}, false));
    const int extras = rng.pick(2);
    for (int i = 0; i < extras; ++i) {
        const double bw = rng.uni(1.5, 3.5), bd = rng.uni(1.5, 3.5), bh = rng.uni(1.0, 2.2);
        addChild(o, part("Roof Box", "Cube", {rng.uni(-w / 2 + bw, w / 2 - bw), h + 0.4 + bh / 2, rng.uni(-d / 2 + bd, d / 2 - bd)},
                         {bw, bh, bd}, col(i % 2 ? "#8d9196" : "#b8bcc0"), {}, false));
    }
    // A shop-front band on the ground floor of some.
    if (rng.chance(0.5))
        addChild(o, part("Awning", "Cube", {0, 3.0, 0}, {w + 0.8, 0.15, d + 0.8}, col(rng.chance(0.5) ? "#c0392b" : "#2e86ab"), {}, false));
    return o;
}

// A building far from the course: the walls alone, one object, so that the
// city beyond what the driver passes stays cheap to load.
J plainBuilding(Rng& rng, const std::string& name, double cx, double cz, double w, double d, double storeys) {
    const double h = storeys * 3.0;
    J o = object(name, {cx, kKerbTop + h / 2, cz}, {}, {w, h, d});
    addMesh(o, "Cube", tex(kFacades[rng.pick(6)], std::max(1.0, std::round(w / 6)), std::max(1.0, storeys / 2)));
    addComp(o, boxCollider());
    return o;
}

// Four plain buildings, one to a side of the block; at the edge of sight
// (`far`) a single one filling the block.
void plainBlock(J& objects, Rng& rng, int bi, double cx, double cz, double hx, double hz, bool far) {
    if (far) {
        objects.push_back(plainBuilding(rng, "Building " + std::to_string(bi), cx, cz, 2 * hx, 2 * hz, 3 + rng.pick(6)));
        return;
    }
    const double depth = std::min(14.0, std::min(hx, hz));
    const std::string nm = "Building " + std::to_string(bi) + ".";
    objects.push_back(plainBuilding(rng, nm + "0", cx, cz + hz - depth / 2, 2 * hx - 0.6, depth, 2 + rng.pick(7)));
    objects.push_back(plainBuilding(rng, nm + "1", cx, cz - hz + depth / 2, 2 * hx - 0.6, depth, 2 + rng.pick(7)));
    if (2 * hz - 2 * depth > 6) {
        objects.push_back(plainBuilding(rng, nm + "2", cx + hx - depth / 2, cz, depth, 2 * hz - 2 * depth - 0.6, 2 + rng.pick(7)));
        objects.push_back(plainBuilding(rng, nm + "3", cx - hx + depth / 2, cz, depth, 2 * hz - 2 * depth - 0.6, 2 + rng.pick(7)));
    }
}

// One block between four roads: sidewalk slab with kerbs, then buildings or
// a park. Far from the course (`plain`) a block has four plain buildings, one
// to a side, or a few trees.
void block(J& objects, Rng& rng, int bi, double x0, double z0, double x1, double z1, bool park, bool plain = false,
           bool far = false) {
    const double cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
    const double sx = x1 - x0, sz = z1 - z0;
    J slab = object("Ground", {cx, kKerbTop / 2, cz}, {}, {sx, kKerbTop, sz});
    addMesh(slab, "Cube", tex("Textures/sidewalk", sx / 4, sz / 4));
    addComp(slab, boxCollider());
    objects.push_back(slab);
    if (plain && !park) {
        // No kerbs on the far blocks: nobody drives along them.
        plainBlock(objects, rng, bi, cx, cz, sx / 2 - 3.0, sz / 2 - 3.0, far);
        return;
    }
    J kerbs = object("Kerbs " + std::to_string(bi), {cx, 0, cz});
    const Mat kerb = col("#f2c318");
    addChild(kerbs, part("Kerb", "Cube", {0, kKerbTop / 2 + 0.005, sz / 2 - 0.15}, {sx, kKerbTop + 0.01, 0.3}, kerb, {}, false));
    addChild(kerbs, part("Kerb", "Cube", {0, kKerbTop / 2 + 0.005, -sz / 2 + 0.15}, {sx, kKerbTop + 0.01, 0.3}, kerb, {}, false));
    addChild(kerbs, part("Kerb", "Cube", {sx / 2 - 0.15, kKerbTop / 2 + 0.005, 0}, {0.3, kKerbTop + 0.01, sz}, kerb, {}, false));
    addChild(kerbs, part("Kerb", "Cube", {-sx / 2 + 0.15, kKerbTop / 2 + 0.005, 0}, {0.3, kKerbTop + 0.01, sz}, kerb, {}, false));
    objects.push_back(kerbs);

    const double inset = 3.0;  // sidewalk width
    const double hx = sx / 2 - inset, hz = sz / 2 - inset;
    if (park) {
        J grass = object("Park", {cx, kKerbTop + 0.01, cz}, {}, {2 * hx, 0.02, 2 * hz});
        addMesh(grass, "Cube", tex("Textures/grass", hx / 5, hz / 5), false);
        objects.push_back(grass);
        const int trees = plain ? 3 : 6 + rng.pick(5);
        for (int i = 0; i < trees; ++i) {
            J t = instance("Level/Tree", "Tree", {cx + rng.uni(-hx + 3, hx - 3), kKerbTop, cz + rng.uni(-hz + 3, hz - 3)}, rng.uni(0, 360));
            objects.push_back(t);
        }
        if (!plain)
            for (int i = 0; i < 2; ++i)
                objects.push_back(instance("Level/Bench", "Bench", {cx + (i ? 4 : -4), kKerbTop, cz + hz - 1.5}, 180));
        return;
    }
    // Buildings along the four sides of the block, a courtyard in the middle.
    int n = 0;
    auto put = [&](double bx, double bz, double w, double d) {
        const double storeys = 2 + rng.pick(7);
        objects.push_back(building(rng, "Building " + std::to_string(bi) + "." + std::to_string(n++), bx, bz, w, d, storeys));
    };
    const double depthN = rng.uni(11, 15), depthS = rng.uni(11, 15);
    auto row = [&](double from, double to, bool alongX, double fixed, double depth) {
        double p = from;
        while (to - p > 6) {
            double w = std::min(rng.uni(10, 17), to - p);
            if (to - p - w < 8) w = to - p;
            const double mid = p + w / 2;
            if (alongX) put(mid, fixed, w - 0.6, depth);
            else put(fixed, mid, depth, w - 0.6);
            p += w;
        }
    };
    row(cx - hx, cx + hx, true, cz + hz - depthN / 2, depthN);
    row(cx - hx, cx + hx, true, cz - hz + depthS / 2, depthS);
    const double depthE = rng.uni(11, 15), depthW = rng.uni(11, 15);
    row(cz - hz + depthS, cz + hz - depthN, false, cx + hx - depthE / 2, depthE);
    row(cz - hz + depthS, cz + hz - depthN, false, cx - hx + depthW / 2, depthW);
}

J road(const std::string& name, P2 c, double length, bool alongX, bool markings) {
    J o = object(name, {c.x, kRoadTop / 2, c.z}, {0, alongX ? 90.0 : 0.0, 0}, {kRoadWidth, kRoadTop, length});
    if (markings) addMesh(o, "Cube", tex("Textures/asphalt_road", 1, length / (2 * kRoadWidth)), false);
    else addMesh(o, "Cube", col("#3b3f45"), false);
    addComp(o, boxCollider());
    return o;
}

// `along` moved forward out of any crossing of the grid the straight runs through.
double clearOfCrossings(const Seg& s, double along) {
    const double hw = kRoadWidth / 2;
    const P2 p = at(s, along, 0);
    const double axis = std::fabs(s.dir.x) > 0.5 ? p.x : p.z;
    const double sign = std::fabs(s.dir.x) > 0.5 ? s.dir.x : s.dir.z;
    const double node = std::round(axis / kPitch) * kPitch;
    const double past = (axis - node) * sign;  // metres past the nearest crossing's centre
    const double clear = hw + 6;
    if (std::fabs(past) < clear) return along + (clear - past);
    return along;
}

struct Placed {
    double along;
    double lat;
    double halfWidth;
};

}  // namespace

std::vector<P2> route(const std::string& moves) {
    std::vector<P2> pts = {{0, 0}};
    P2 at{0, 0};
    for (size_t i = 0; i < moves.size();) {
        const char d = moves[i++];
        if (d == ' ') continue;
        int n = 0;
        while (i < moves.size() && moves[i] >= '0' && moves[i] <= '9') n = n * 10 + (moves[i++] - '0');
        const double dx = d == 'E' ? 1 : d == 'W' ? -1 : 0, dz = d == 'N' ? 1 : d == 'S' ? -1 : 0;
        at = {at.x + dx * n * kPitch, at.z + dz * n * kPitch};
        pts.push_back(at);
    }
    // The start box sits 20 m into the first street.
    const P2 a0 = pts[0], a1 = pts[1];
    const double len = std::hypot(a1.x - a0.x, a1.z - a0.z);
    pts[0] = {a0.x + (a1.x - a0.x) / len * 20, a0.z + (a1.z - a0.z) / len * 20};
    return pts;
}

J levelScene(const Course& c, DriveLine& line) {
    Rng rng(c.seed);
    J objects = J::array();

    // ---- the look of the scene ----
    {
        J env = object("Environment");
        const Look& l = c.look;
        addComp(env, J{{"type", "RenderSettings"},
                       {"ambient", l.ambient},
                       {"skyHorizon", l.skyHorizon},
                       {"skyTop", l.skyTop},
                       {"fogColor", l.fogColor},
                       {"fogStart", l.fogStart},
                       {"fogEnd", l.fogEnd}});
        objects.push_back(env);
        J sun = object("Sun", {}, {l.sunPitch, l.sunYaw, 0});
        addComp(sun, J{{"type", "Light"}, {"color", l.sun}, {"intensity", l.sunIntensity}});
        objects.push_back(sun);
    }

    // ---- grid ----
    double minx = 1e9, maxx = -1e9, minz = 1e9, maxz = -1e9;
    for (auto& p : c.points) {
        minx = std::min(minx, p.x); maxx = std::max(maxx, p.x);
        minz = std::min(minz, p.z); maxz = std::max(maxz, p.z);
    }
    const int gx0 = (int)std::floor(minx / kPitch) - c.margin, gx1 = (int)std::ceil(maxx / kPitch) + c.margin;
    const int gz0 = (int)std::floor(minz / kPitch) - c.margin, gz1 = (int)std::ceil(maxz / kPitch) + c.margin;
    const double hw = kRoadWidth / 2;
    const double X0 = gx0 * kPitch, X1 = gx1 * kPitch, Z0 = gz0 * kPitch, Z1 = gz1 * kPitch;

    {
        const double margin = 260;
        const double sx = X1 - X0 + 2 * margin, sz = Z1 - Z0 + 2 * margin;
        J ground = object("Ground", {(X0 + X1) / 2, -0.5, (Z0 + Z1) / 2}, {}, {sx, 1.0, sz});
        addMesh(ground, "Cube", tex("Textures/grass", sx / 8, sz / 8), false);
        addComp(ground, boxCollider());
        objects.push_back(ground);
    }

    J roads = object("Roads");
    for (int ix = gx0; ix <= gx1; ++ix)
        for (int iz = gz0; iz <= gz1; ++iz) {
            const double x = ix * kPitch, z = iz * kPitch;
            addChild(roads, road("Road", {x, z}, kRoadWidth, false, false));
            if (iz < gz1) addChild(roads, road("Road", {x, z + kPitch / 2}, kPitch - kRoadWidth, false, true));
            if (ix < gx1) addChild(roads, road("Road", {x + kPitch / 2, z}, kPitch - kRoadWidth, true, true));
        }
    const Grid grid{gx0, gx1, gz0, gz1};
    const WorldPlan plan = planWorld(c, grid);

    // Blocks inside the grid; a ring of taller blocks closes the city off.
    // Blocks away from the course are plain.
    auto courseDistance = [&](double x, double z) {
        double best = 1e9;
        for (size_t i = 0; i + 1 < c.points.size(); ++i) {
            const P2 a = c.points[i], b = c.points[i + 1];
            const double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
            const double t = std::clamp(((x - a.x) * dx + (z - a.z) * dz) / len2, 0.0, 1.0);
            best = std::min(best, std::hypot(x - a.x - t * dx, z - a.z - t * dz));
        }
        return best;
    };
    int bi = 0;
    for (int ix = gx0; ix < gx1; ++ix)
        for (int iz = gz0; iz < gz1; ++iz) {
            const double x0 = ix * kPitch + hw, x1 = (ix + 1) * kPitch - hw;
            const double z0 = iz * kPitch + hw, z1 = (iz + 1) * kPitch - hw;
            const bool park = rng.chance(0.2);
            const double d = courseDistance((x0 + x1) / 2, (z0 + z1) / 2);
            block(objects, rng, bi++, x0, z0, x1, z1, park, d > kPitch * 1.2, d > kPitch * 2.2);
        }
    {
        const double depth = 40;
        struct Edge { double x0, z0, x1, z1; };
        const Edge ring[4] = {{X0 - hw - depth, Z0 - hw - depth, X0 - hw, Z1 + hw + depth},
                              {X1 + hw, Z0 - hw - depth, X1 + hw + depth, Z1 + hw + depth},
                              {X0 - hw, Z0 - hw - depth, X1 + hw, Z0 - hw},
                              {X0 - hw, Z1 + hw, X1 + hw, Z1 + hw + depth}};
        // The east edge opens where turning cars leave town; the street runs on into the fog.
        std::vector<double> cuts = plan.exits;
        std::sort(cuts.begin(), cuts.end());
        for (int i = 0; i < 4; ++i) {
            const Edge& e = ring[i];
            if (i != 1 || cuts.empty()) {
                block(objects, rng, bi++, e.x0, e.z0, e.x1, e.z1, false, true, true);
                continue;
            }
            double z = e.z0;
            for (double cz : cuts) {
                if (cz - hw - z > 8) block(objects, rng, bi++, e.x0, z, e.x1, cz - hw, false, true, true);
                z = cz + hw;
                const double len = depth + 200;
                addChild(roads, road("Road", {X1 + hw + len / 2, cz}, len, true, true));
            }
            if (e.z1 - z > 8) block(objects, rng, bi++, e.x0, z, e.x1, e.z1, false, true, true);
        }
    }
    objects.push_back(roads);

    // ---- the course ----
    std::vector<Seg> segs;
    for (size_t i = 0; i + 1 < c.points.size(); ++i) segs.push_back(segment(c.points[i], c.points[i + 1]));
    const Seg& first = segs.front();
    const Seg& last = segs.back();

    // Start area: painted box under the trucks, the start line just ahead.
    const P2 start = at(first, 0, kLane);
    objects.push_back(instance("Level/StartBox", "Start Box", {start.x, kRoadTop, start.z}, first.yaw));
    {
        const P2 sl = at(first, 8, 0);
        objects.push_back(instance("Level/StartMarker", "Start Line", {sl.x, kRoadTop, sl.z}, first.yaw));
    }
    // The finish: a gate across the road at the last point, or a bay in the
    // right lane of the last street that the truck passes and backs into.
    constexpr double kBayBack = 30;  // the bay's board, metres before the last point
    constexpr double kBayStop = 8;   // where the truck stops before backing up
    if (c.reverseBay) {
        const P2 f = at(last, last.length - kBayBack, kLane);
        objects.push_back(instance("Level/FinishBay", "Finish Bay", {f.x, kRoadTop, f.z}, last.yaw + 180));
        line.finish = at(last, last.length - kBayBack + 1.0, kLane);
    } else {
        const P2 f = at(last, last.length, 0);
        objects.push_back(instance("Level/FinishGate", "Finish Gate", {f.x, kRoadTop, f.z}, last.yaw));
        line.finish = at(last, last.length, kLane);
    }

    auto rightTurnAfter = [&](size_t si) {
        return si + 1 < segs.size() && segs[si + 1].dir.x * segs[si].right.x + segs[si + 1].dir.z * segs[si].right.z > 0.5;
    };

    // Obstacles on the straights. Beside: by the far kerb, never in the
    // driving lane. Lanes: alternating lanes, and the driving line swerves
    // around those in the right lane.
    J course = object("Course");
    // A truck put back at a respawn point drops the last few centimetres onto its wheels.
    double respawnY = 0;
    for (const TruckDef& d : truckDefs()) respawnY = std::max(respawnY, kRoadTop + truckRideHeight(d) + 0.1);
    const char* kinds[] = {"Level/Cone", "Level/Barrier", "Level/ConcreteBlock", "Level/Tyres"};
    const char* names[] = {"Cones", "Barrier", "Concrete Block", "Tyre Stack"};
    // Half widths across the road, for the pieces beside the route.
    const double besideLat[] = {-4.6, -4.3, -4.6, -4.7};
    int kind = 0;
    bool rightLane = true;
    for (size_t si = 0; si < segs.size(); ++si) {
        const Seg& s = segs[si];
        const bool lastSeg = si + 1 == segs.size();
        std::vector<double> swerves;  // along-positions of right-lane obstacles
        const double firstAt = si == 0 ? 45 : 32;
        const double lastAt = s.length - (lastSeg && c.reverseBay ? kBayBack + 40 : 34);
        double cubeAt = -1;
        for (double next = firstAt; next <= lastAt; next += c.obstacleEvery) {
            // Never in a crossing: from there on it would block a turn or hide behind a corner.
            const double a = clearOfCrossings(s, next);
            if (a > lastAt) break;
            const int k4 = kind % 4;
            const std::string tplPath = kinds[k4];
            const std::string nm = names[k4];
            double lat;
            if (c.obstacles == Obstacles::Beside) {
                lat = besideLat[k4];
            } else {
                lat = rightLane ? kLane : -kLane;
                if (rightLane) swerves.push_back(a);
                rightLane = !rightLane;
            }
            const bool across = c.obstacles == Obstacles::Lanes;
            if (k4 == 0) {
                // Cones laid diagonally across a blocked lane, or along the kerb beside the route.
                for (int k = -1; k <= 1; ++k) {
                    const P2 p = at(s, a + k * (across ? 1.2 : 2.0), lat + k * (across ? 1.1 : 0.2));
                    addChild(course, instance(tplPath, "Cone", {p.x, kRoadTop, p.z}, s.yaw));
                }
            } else if (k4 == 3) {
                for (int k = -1; k <= 1; k += 2) {
                    const P2 p = at(s, a + (across ? 0 : k * 0.8), lat + (across ? k * 0.7 : 0));
                    addChild(course, instance(tplPath, nm, {p.x, kRoadTop, p.z}, s.yaw));
                }
            } else {
                const P2 p = at(s, a, lat);
                addChild(course, instance(tplPath, nm, {p.x, kRoadTop, p.z}, s.yaw));
            }
            line.obstacles.push_back(at(s, a, lat));
            if (cubeAt < 0 && (c.obstacles == Obstacles::Beside || lat > 0)) cubeAt = a;
            ++kind;
        }
        // Backing into the bay: the line keeps to the left lane past the board.
        const double bayBoard = s.length - kBayBack;
        // The careful driver's lateral position along this straight.
        auto lateral = [&](double a) {
            double lat = kLane;
            auto window = [&](double before, double after) {
                const double ramp = 14;
                double w = 0;
                if (a >= before && a <= after) w = 1;
                else if (a > before - ramp && a < before) w = (a - (before - ramp)) / ramp;
                else if (a > after && a < after + ramp) w = 1 - (a - after) / ramp;
                lat = std::min(lat, kLane - 2 * kLane * w);
            };
            for (double o : swerves) window(o - 20, o + 9);
            if (lastSeg && c.reverseBay) window(bayBoard - 20, s.length + 100);
            // A trailer cuts a right turn's corner over the kerb: swing wide, from the left lane.
            if (c.trailer) {
                if (rightTurnAfter(si)) window(s.length - 6, s.length + 100);
                if (si > 0 && rightTurnAfter(si - 1)) window(-100, 4);
            }
            return lat;
        };
        // Trash cans on the driving line, clear of the swerves.
        for (double a = firstAt + c.obstacleEvery / 2; a <= lastAt; a += 2 * c.obstacleEvery) {
            const P2 p = at(s, a, lateral(a));
            addChild(course, instance("Level/TrashCan", "Trash Can", {p.x, kRoadTop, p.z}, rng.uni(0, 360)));
        }
        // Respawn point after each corner, facing along the road.
        {
            const P2 p = at(s, si == 0 ? 14 : 10, kLane);
            addChild(course, instance("Level/RespawnPoint", "ReSpawnPosition", {p.x, respawnY, p.z}, s.yaw));
        }
        // The slow-motion moment: as the truck passes the first obstacle of its straight.
        if ((int)si == c.cubeSegment) {
            const double a = cubeAt > 0 ? cubeAt : std::min(s.length * 0.5, s.length - 20);
            const P2 p = at(s, a, 0);
            addChild(course, instance("Level/SlowMotion", "Cube", {p.x, 2.5, p.z}, s.yaw));
        }
        // Lamp posts along both kerbs.
        for (double a = 10; a < s.length - 8; a += 44)
            for (int side : {-1, 1}) {
                const P2 p = at(s, a, side * (hw + 0.9));
                addChild(course, instance("Level/LampPost", "Lamp Post", {p.x, kKerbTop, p.z}, s.yaw + (side > 0 ? 90 : -90)));
            }
        // The driving line: sampled along the straight.
        const double from = si == 0 ? 0 : hw + 2;
        const double to = !lastSeg ? s.length - hw - 2 : c.reverseBay ? s.length - kBayStop : s.length - 1.0;
        for (double a = from; a <= to; a += 3) line.points.push_back(at(s, a, lateral(a)));
        if (lastSeg && c.reverseBay) {
            // Backwards from the stop, across to the right lane and into the bay.
            line.reverseFrom = (int)line.points.size();
            const double turnEnd = bayBoard + 12;
            for (double a = to - 2; a >= bayBoard + 1.0; a -= 2) {
                const double w = a >= turnEnd ? (to - a) / (to - turnEnd) : 1;
                const double t = std::clamp(w, 0.0, 1.0);
                const double smooth = t * t * (3 - 2 * t);
                line.points.push_back(at(s, a, -kLane + 2 * kLane * smooth));
            }
        }
        if (!lastSeg) line.corners.push_back(s.b);
    }
    objects.push_back(course);

    // Parked cars on the side streets, away from the course.
    for (int i = 0; i < c.parkedCars; ++i) {
        const int ix = gx0 + rng.pick(gx1 - gx0 + 1);
        const int iz = gz0 + rng.pick(gz1 - gz0);
        const double x = ix * kPitch + (hw - 1.2), z = iz * kPitch + kPitch / 2 + rng.uni(-15, 15);
        bool onCourse = false;
        for (const Seg& s : segs)
            if (std::fabs(s.a.x - s.b.x) < 1 && std::fabs(s.a.x - ix * kPitch) < 1 &&
                z > std::min(s.a.z, s.b.z) - 10 && z < std::max(s.a.z, s.b.z) + 10)
                onCourse = true;
        if (!onCourse) {
            J car = instance("Level/ParkedCar", "Parked Car", {x, kRoadTop, z}, 0);
            objects.push_back(car);
        }
    }

    // ---- trucks, all at the start; the HUD wakes the chosen one ----
    const auto defs = truckDefs();
    for (const TruckDef& d : defs) {
        J t;
        t["template"] = c.trailer ? trailerTruckPath(c.level, d.n) : "Trucks/Truck" + std::to_string(d.n);
        t["id"] = "truck" + std::to_string(d.n);
        t["name"] = "Truck" + std::to_string(d.n);
        t["active"] = false;
        t["position"] = arr({start.x, kRoadTop + truckRideHeight(d) + 0.03, start.z});
        t["euler"] = arr({0, first.yaw, 0});
        objects.push_back(t);
    }

    // ---- cameras ----
    {
        const P2 behind = at(first, -8, kLane);
        J cam = object("OutSideCamera", {behind.x, 4, behind.z}, {12, first.yaw, 0});
        cam["id"] = "outsideCamera";
        addComp(cam, J{{"type", "Camera"}, {"isMain", true}, {"fieldOfView", 60}, {"nearClip", 0.3}, {"farClip", 380},
                       {"cullingMask", ~(1 << kHudLayer)}, {"depth", 0}});
        addComp(cam, J{{"type", "SmoothFollowCSharp"}});
        addComp(cam, J{{"type", "cameraShake"}, {"shake_intensity", 0}, {"shake_decay", 0.002}});
        objects.push_back(cam);
        // The second outside view: the map from high above the truck.
        J cam1 = object("OutSideCamera1", {start.x, 80, start.z}, {90, 0, 0});
        cam1["id"] = "outsideCamera1";
        cam1["active"] = false;
        addComp(cam1, J{{"type", "Camera"}, {"fieldOfView", 50}, {"nearClip", 1}, {"farClip", 400},
                        {"cullingMask", ~(1 << kHudLayer)}, {"depth", 0}});
        addComp(cam1, J{{"type", "smoothfollowTr"}});
        objects.push_back(cam1);
    }

    J hudCamera = hud(c.level);
    addWorld(objects, hudCamera, c, plan);
    objects.push_back(hudCamera);
    return J{{"objects", objects}};
}

}  // namespace lv
