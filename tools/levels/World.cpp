// Traffic loops, turning cars, road works, checkpoints and the navigation
// arrow of a level, laid out on the city grid around its course.
#include "World.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "Pieces.h"
#include "PhysicsJson.h"
#include "Traffic.h"

namespace lv {

namespace {

constexpr double kDeg = 180.0 / M_PI;
constexpr double kHalfRoad = kRoadWidth / 2;
constexpr double kTurnRate = 3.0;   // the turning cars' blend factor per second
constexpr double kFrame = 1.0 / 60;

double segDist(P2 p, P2 a, P2 b) {
    const double dx = b.x - a.x, dz = b.z - a.z, l2 = dx * dx + dz * dz;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.z - a.z - t * dz);
}

double courseDist(const Course& c, P2 p) {
    double d = 1e18;
    for (size_t i = 0; i + 1 < c.points.size(); ++i) d = std::min(d, segDist(p, c.points[i], c.points[i + 1]));
    return d;
}

P2 node(int ix, int iz) { return {ix * kPitch, iz * kPitch}; }

// A crossing the course passes through (or starts or ends in).
bool nodeOnCourse(const Course& c, int ix, int iz) { return courseDist(c, node(ix, iz)) < kHalfRoad + 1; }

// The street between two neighbouring crossings carries the course along it.
bool edgeOnCourse(const Course& c, P2 a, P2 b) {
    const double len = std::hypot(b.x - a.x, b.z - a.z);
    for (double s = kHalfRoad + 1; s <= len - kHalfRoad - 1; s += 1) {
        const P2 p{a.x + (b.x - a.x) * s / len, a.z + (b.z - a.z) * s / len};
        if (courseDist(c, p) < kHalfRoad) return true;
    }
    return false;
}

double yawOf(P2 d) { return std::atan2(d.x, d.z) * kDeg; }

// ---- a loop round one block, right lane, block on the right ----

struct LoopPath {
    std::vector<P2> markers;
    std::vector<int> side;  // the side each marker belongs to (0 west, 1 north, 2 east, 3 south)
};

const P2 kSideDir[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

P2 rightOf(P2 d) { return {d.z, -d.x}; }

P2 laneAt(int ix, int iz, int side, double along) {
    const P2 corners[4] = {node(ix, iz), node(ix, iz + 1), node(ix + 1, iz + 1), node(ix + 1, iz)};
    const P2 d = kSideDir[side], r = rightOf(d), c = corners[side];
    return {c.x + d.x * along + r.x * kLane, c.z + d.z * along + r.z * kLane};
}

// Markers along each side (two on the straight, none on a closed side), then
// three through the corner: lane entry, the lanes' meeting point, lane exit.
LoopPath loopPath(int ix, int iz, int closedSide) {
    LoopPath p;
    const P2 corners[4] = {node(ix, iz), node(ix, iz + 1), node(ix + 1, iz + 1), node(ix + 1, iz)};
    const double a0 = kHalfRoad + 2, a1 = kPitch - kHalfRoad - 2;
    for (int s = 0; s < 4; ++s) {
        if (s != closedSide)
            for (double t : {1.0 / 3, 2.0 / 3}) {
                p.markers.push_back(laneAt(ix, iz, s, a0 + (a1 - a0) * t));
                p.side.push_back(s);
            }
        const P2 c = corners[(s + 1) % 4], d = kSideDir[s], r = rightOf(d);
        for (auto [f, l] : {std::pair{-8.0, kLane}, {-kLane, kLane}, {-kLane, 8.0}}) {
            p.markers.push_back({c.x + d.x * f + r.x * l, c.z + d.z * f + r.z * l});
            p.side.push_back(s);
        }
    }
    return p;
}

// ---- turning cars ----

struct TurnShape {
    double north = 0, east = 0;  // how far the car runs on while it turns, from heading north to east
};

// The turning car's blend toward the east, frame by frame, until it is straight.
TurnShape turnShape(double speed) {
    TurnShape s;
    double qw = 1, qy = 0;  // yaw quaternion
    const double tw = std::cos(M_PI / 4), ty = std::sin(M_PI / 4);
    for (int i = 0; i < 60 * 20; ++i) {
        const double yaw = 2 * std::atan2(qy, qw);
        if (std::fabs(yaw - M_PI / 2) < 0.01 / kDeg) break;
        s.north += std::cos(yaw) * speed * kFrame;
        s.east += std::sin(yaw) * speed * kFrame;
        const double f = kTurnRate * kFrame;
        qw += (tw - qw) * f;
        qy += (ty - qy) * f;
        const double n = std::hypot(qw, qy);
        qw /= n;
        qy /= n;
    }
    return s;
}

J triggerBox(V3 size, V3 center = {}) {
    J c{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", arr(size)}};
    if (center.x != 0 || center.y != 0 || center.z != 0) c["center"] = arr(center);
    return c;
}

struct Rng {
    unsigned s;
    explicit Rng(unsigned seed) : s(seed * 2654435761u + 12345u) {}
    unsigned next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int pick(int n) { return (int)(next() % (unsigned)n); }
};

CarModel modelFor(Rng& rng) { return rng.pick(3) == 0 ? CarModel::Van : CarModel::Hatchback; }

constexpr double kTurnLead = 26;  // the first turning car starts this far before its turn
constexpr double kTurnGap = 38;   // between turning cars on one street

// Where the middle of a turning car is when the zone of crossing row `iz` takes it.
double turnFrom(double speed, int iz) { return iz * kPitch - kLane - turnShape(speed).north; }
double turnStart(double speed, int iz) { return turnFrom(speed, iz) - kTurnLead; }

}  // namespace

WorldPlan planWorld(const Course& c, const Grid& g) {
    const WorldSpec& w = c.world;
    WorldPlan plan;
    auto blockTouchesCourse = [&](int ix, int iz, bool corners) {
        const P2 n[4] = {node(ix, iz), node(ix, iz + 1), node(ix + 1, iz + 1), node(ix + 1, iz)};
        for (int s = 0; s < 4; ++s)
            if (edgeOnCourse(c, n[s], n[(s + 1) % 4])) return true;
        if (corners)
            for (auto [x, z] : {std::pair{ix, iz}, {ix, iz + 1}, {ix + 1, iz + 1}, {ix + 1, iz}})
                if (nodeOnCourse(c, x, z)) return true;
        return false;
    };

    // Crossings for turning cars: the whole street south of it and the whole
    // street east of it clear of the course; the blocks whose lanes they use
    // carry no loop.
    std::set<std::pair<int, int>> reserved;
    int turning = std::max(0, w.turningCars);
    const P2 start = c.points.front();
    struct Cand {
        int ix, iz;
        double d;
    };
    std::vector<Cand> cands;
    for (int ix = g.gx0; ix < g.gx1; ++ix)
        for (int iz = g.gz0 + 1; iz <= g.gz1; ++iz) {
            bool ok = true;
            for (int j = g.gz0; j <= iz && ok; ++j) ok = !nodeOnCourse(c, ix, j) && (j == iz || !edgeOnCourse(c, node(ix, j), node(ix, j + 1)));
            for (int j = ix; j <= g.gx1 && ok; ++j) ok = !nodeOnCourse(c, j, iz) && (j == g.gx1 || !edgeOnCourse(c, node(j, iz), node(j + 1, iz)));
            if (ok) cands.push_back({ix, iz, std::hypot(node(ix, iz).x - start.x, node(ix, iz).z - start.z)});
        }
    std::sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.d < b.d || (a.d == b.d && a.ix < b.ix); });
    std::set<int> exitRows;
    for (const Cand& k : cands) {
        if (turning <= 0) break;
        if (exitRows.count(k.iz)) continue;  // one crossing per street out of town
        // Approach streets may not cross another crossing's way out.
        bool clash = false;
        for (const WorldPlan::Turn& t : plan.turns)
            if ((k.ix >= t.ix && k.iz > t.iz) || (t.ix >= k.ix && t.iz > k.iz)) clash = true;
        if (clash) continue;
        // As many cars as the street south of the crossing holds, 38 m apart.
        const double room = turnStart(c.world.turningSpeed, k.iz) - (g.gz0 * kPitch - 4);
        const int fit = room < 0 ? 0 : 1 + (int)(room / kTurnGap);
        if (fit == 0) continue;
        WorldPlan::Turn t{k.ix, k.iz, std::min({turning, 3, fit})};
        turning -= t.cars;
        plan.turns.push_back(t);
        exitRows.insert(k.iz);
        plan.exits.push_back(k.iz * kPitch);
        for (int j = g.gz0; j < k.iz; ++j) reserved.insert({k.ix, j});
        for (int j = k.ix; j < g.gx1; ++j) reserved.insert({j, k.iz - 1});
    }

    // Loops: free blocks, nearest to the course first, so the player sees them.
    struct Free {
        int ix, iz;
        double d;
    };
    std::vector<Free> free;
    for (int ix = g.gx0; ix < g.gx1; ++ix)
        for (int iz = g.gz0; iz < g.gz1; ++iz) {
            if (reserved.count({ix, iz}) || blockTouchesCourse(ix, iz, !w.everyStreet)) continue;
            const P2 mid{(ix + 0.5) * kPitch, (iz + 0.5) * kPitch};
            // In free mode too, no loop through the start or the finish.
            bool nearEnds = false;
            for (P2 e : {c.points.front(), c.points.back()})
                nearEnds |= std::fabs(e.x - mid.x) < kPitch / 2 + kHalfRoad + 8 && std::fabs(e.z - mid.z) < kPitch / 2 + kHalfRoad + 8;
            if (nearEnds) continue;
            free.push_back({ix, iz, courseDist(c, mid)});
        }
    std::sort(free.begin(), free.end(), [](const Free& a, const Free& b) {
        return a.d < b.d || (a.d == b.d && (a.ix < b.ix || (a.ix == b.ix && a.iz < b.iz)));
    });
    if (free.empty()) return plan;
    const int perLoop = std::clamp(w.carsPerLoop, 1, 3);
    int cars = std::max(0, w.trafficCars);
    int works = std::max(0, w.roadWorks);
    // Road works first, on the nearest loops, each with a full queue.
    for (size_t i = 0; i < free.size() && works > 0 && cars > 0; ++i, --works) {
        const int n = std::min(perLoop, cars);
        plan.loops.push_back({free[i].ix, free[i].iz, n, true});
        cars -= n;
    }
    const size_t first = plan.loops.size();
    const size_t open = free.size() - first;
    if (open > 0 && cars > 0) {
        // Every free loop gets cars before any gets a second one.
        const size_t used = std::min(open, (size_t)cars);
        for (size_t i = 0; i < used; ++i) plan.loops.push_back({free[first + i].ix, free[first + i].iz, 1, false});
        cars -= (int)used;
        for (int round = 1; round < perLoop && cars > 0; ++round)
            for (size_t i = 0; i < used && cars > 0; ++i, --cars) plan.loops[first + i].cars += 1;
    }
    return plan;
}

void addWorld(J& objects, J& hud, const Course& c, const WorldPlan& plan) {
    const WorldSpec& w = c.world;
    Rng rng(c.seed * 7 + 3);
    int carNo = 0;

    // ---- looping traffic ----
    J traffic = object("Traffic");
    J markers = object("Traffic Markers");
    for (const WorldPlan::Loop& loop : plan.loops) {
        const int closed = loop.roadWorks ? 3 : -1;
        const LoopPath path = loopPath(loop.ix, loop.iz, closed);
        // Where the cars start: mid-way between two markers of a side, or queued behind the works.
        struct Spot {
            P2 p;
            int side;
            double along;
        };
        std::vector<Spot> spots;
        if (loop.roadWorks) {
            const double worksAt = 40;
            const P2 wp = laneAt(loop.ix, loop.iz, 3, worksAt);
            objects.push_back(instance("Level/RoadWorks", "Road Works", {wp.x, kRoadTop, wp.z}, yawOf(kSideDir[3]) + 180));
            double a = worksAt - 0.3 - 5 - 0.7;
            for (int k = 0; k < loop.cars; ++k) {
                spots.push_back({laneAt(loop.ix, loop.iz, 3, a), 3, a});
                a -= 7.4;
            }
        } else {
            const double mid = kPitch / 2;
            for (int k = 0; k < loop.cars; ++k) {
                const int side = (k * 4) / std::max(1, loop.cars);
                spots.push_back({laneAt(loop.ix, loop.iz, side, mid), side, mid});
            }
        }
        for (const Spot& s : spots) {
            const std::string id = "car" + std::to_string(carNo);
            // The current marker: the first of this side past the car, else the corner entry.
            int current = -1;
            for (size_t i = 0; i < path.markers.size() && current < 0; ++i) {
                if (path.side[i] != s.side) continue;
                const P2 d = kSideDir[s.side];
                const P2 m = path.markers[i];
                const P2 corner = laneAt(loop.ix, loop.iz, s.side, 0);
                const double along = (m.x - corner.x) * d.x + (m.z - corner.z) * d.z;
                if (along > s.along) current = (int)i;
            }
            if (current < 0) current = 0;
            J targets = J::array();
            J holder = object("Markers " + std::to_string(carNo));
            for (size_t i = 0; i < path.markers.size(); ++i) {
                const std::string mid = id + "m" + std::to_string(i);
                J m = object("Marker", {path.markers[i].x, kRoadTop, path.markers[i].z});
                m["id"] = mid;
                if ((int)i != current) m["active"] = false;
                addComp(m, triggerBox({3, 3, 3}));
                addChild(holder, m);
                targets.push_back(mid);
            }
            addChild(markers, holder);
            const CarModel model = modelFor(rng);
            J car = instance(carTemplate(model, false), "Traffic Car " + std::to_string(carNo), {s.p.x, kRoadTop, s.p.z},
                             yawOf(kSideDir[s.side]));
            car["id"] = id;
            J ov = paintOverrides(carPaint(carNo * 3 + rng.pick(3)));
            ov[""]["waypoints"] = J{{"speed", w.trafficSpeed}, {"waypoint", current}, {"target", targets}};
            car["overrides"] = ov;
            addChild(traffic, car);
            ++carNo;
        }
    }

    // ---- turning cars: up the street from the south, right turn, out of town eastward ----
    int zoneNo = 0;
    for (const WorldPlan::Turn& t : plan.turns) {
        const P2 n = node(t.ix, t.iz);
        const double laneX = n.x + kLane;
        const TurnShape shape = turnShape(w.turningSpeed);
        const double halfLen = (carHalfLength(CarModel::Hatchback) + carHalfLength(CarModel::Van)) / 2;
        const double from = turnFrom(w.turningSpeed, t.iz);
        const double south = from + halfLen, north = n.z - 0.3;
        const double west = n.x + 0.8, east = laneX + shape.east + halfLen + 2;
        J zone = object("Turn Zone " + std::to_string(zoneNo++), {(west + east) / 2, kRoadTop, (south + north) / 2});
        zone["tag"] = "signal";
        addComp(zone, triggerBox({east - west, 4, north - south}));
        objects.push_back(zone);
        J heading = object("Turn Heading", {n.x, 0, n.z});
        heading["id"] = "heading" + std::to_string(zoneNo);
        objects.push_back(heading);
        for (int k = 0; k < t.cars; ++k) {
            const double z = turnStart(w.turningSpeed, t.iz) - kTurnGap * k;
            const CarModel model = k % 2 ? CarModel::Van : CarModel::Hatchback;
            J car = instance(carTemplate(model, true), "Turning Car " + std::to_string(carNo), {laneX, kRoadTop, z}, 0);
            J ov = paintOverrides(carPaint(carNo * 3 + 1));
            ov[""]["Taffic"] = J{{"speed", w.turningSpeed}, {"tempobj", "heading" + std::to_string(zoneNo)}};
            car["overrides"] = ov;
            addChild(traffic, car);
            ++carNo;
        }
    }
    if (traffic.contains("children")) objects.push_back(traffic);
    if (markers.contains("children")) objects.push_back(markers);

    // ---- the course: checkpoints after the start and every corner ----
    std::vector<P2> pts = c.points;
    J targetList = J::array();
    J checkpoints = object("Checkpoints");
    const int wanted = w.checkpoints < 0 ? (int)pts.size() - 1 : w.checkpoints;
    for (int si = 0; si + 1 < (int)pts.size() && si < wanted; ++si) {
        const P2 a = pts[(size_t)si], b = pts[(size_t)si + 1];
        const double len = std::hypot(b.x - a.x, b.z - a.z);
        const P2 d{(b.x - a.x) / len, (b.z - a.z) / len};
        const double along = std::min(si == 0 ? 26.0 : 21.0, len / 2);
        const std::string id = "checkpoint" + std::to_string(si);
        J cp = instance("Level/Checkpoint", "Checkpoint " + std::to_string(si + 1),
                        {a.x + d.x * along, kRoadTop, a.z + d.z * along}, yawOf(d));
        cp["id"] = id;
        addChild(checkpoints, cp);
        targetList.push_back(id);
    }
    if (checkpoints.contains("children")) {
        objects.push_back(checkpoints);
        addComp(hud, J{{"type", "Targets"}, {"targets", targetList}});
    }

    // ---- the navigation arrow: waypoints at the corners and the finish ----
    if (w.arrow && pts.size() >= 2) {
        struct Way {
            P2 p;
            double yaw;
            bool corner;
        };
        std::vector<Way> route;
        for (size_t i = 1; i + 1 < pts.size(); ++i) route.push_back({pts[i], 0, true});
        {
            const P2 a = pts[pts.size() - 2], b = pts.back();
            const double len = std::hypot(b.x - a.x, b.z - a.z);
            const P2 d{(b.x - a.x) / len, (b.z - a.z) / len};
            route.push_back({{b.x - d.x * 6, b.z - d.z * 6}, yawOf(d), false});
        }
        // The single-piece arrow needs exactly ten: the longest legs get waypoints in between.
        const bool single = route.size() <= (size_t)10;
        while (single && route.size() < 10) {
            size_t best = 0;
            double bestLen = -1;
            P2 prev = pts.front();
            for (size_t i = 0; i < route.size(); ++i) {
                const double l = std::hypot(route[i].p.x - prev.x, route[i].p.z - prev.z);
                if (l > bestLen) bestLen = l, best = i;
                prev = route[i].p;
            }
            const P2 from = best == 0 ? pts.front() : route[best - 1].p, to = route[best].p;
            const P2 mid{(from.x + to.x) / 2, (from.z + to.z) / 2};
            route.insert(route.begin() + (long)best, Way{mid, yawOf({to.x - from.x, to.z - from.z}), false});
        }
        J holder = object("Arrow Route");
        holder["id"] = "arrowRoute";
        J ids = J::array();
        for (size_t i = 0; i < route.size(); ++i) {
            const Way& r = route[i];
            J wp = object("Waypoint " + std::to_string(i + 1), {r.p.x, 3, r.p.z}, {0, r.yaw, 0});
            wp["id"] = "waypoint" + std::to_string(i);
            if (single) wp["tag"] = "Target";
            addComp(wp, triggerBox(r.corner ? V3{kRoadWidth, 12, kRoadWidth} : V3{kRoadWidth, 12, 2}));
            addChild(holder, wp);
            ids.push_back("waypoint" + std::to_string(i));
        }
        objects.push_back(holder);
        auto arrowBody = [&](J& o) {
            J rb = rigidbody(1, 0, 0, false);
            rb["isKinematic"] = true;
            rb["useGravity"] = false;
            addComp(o, rb);
            addComp(o, triggerBox({1, 1, 1}));
        };
        // Nose up, so that the low camera behind the truck sees the arrow's face, not its edge.
        auto arrowMesh = [](const Mat& m) { return part("Arrow Mesh", "Level/ArrowMesh", {}, {1.0, 1.0, 1.1}, m, {-30, 0, 0}, false); };
        Mat green = col("#3fbf5f");
        green.emission = "#1f6f33";
        const V3 follow{0, 1.7, 1.0};
        if (single) {
            J arrow = object("Navigation Arrow", {pts.front().x, 6, pts.front().z});
            arrowBody(arrow);
            addComp(arrow, J{{"type", "TruckFollower"}, {"offset", arr(follow)}});
            addComp(arrow, J{{"type", "ArrowScript"}, {"targetObjects", "arrowRoute"}});
            addChild(arrow, arrowMesh(green));
            objects.push_back(arrow);
        } else {
            J sensor = object("Arrow Collider", {pts.front().x, 6, pts.front().z});
            sensor["id"] = "arrowCollider";
            arrowBody(sensor);
            addComp(sensor, J{{"type", "TruckFollower"}, {"offset", arr(follow)}});
            addComp(sensor, J{{"type", "ArrowCollider"}, {"waypoints", ids}});
            objects.push_back(sensor);
            J arrow = object("Navigation Arrow", {pts.front().x, 6, pts.front().z});
            addComp(arrow, J{{"type", "TruckFollower"}, {"offset", arr(follow)}});
            addComp(arrow, J{{"type", "Arrow"}, {"arrowCollider", "arrowCollider"}});
            addChild(arrow, arrowMesh(green));
            objects.push_back(arrow);
        }
        // Over the finish, a big arrow bobbing down at the bay.
        const P2 f = pts.back();
        J bob = object("Finish Arrow", {f.x, 9.5, f.z});
        addComp(bob, J{{"type", "ArrowMov"}});
        addChild(bob, part("Arrow Mesh", "Level/ArrowMesh", {}, {2.2, 2.2, 2.2}, green, {90, 0, 0}));
        objects.push_back(bob);
    }
}

}  // namespace lv
