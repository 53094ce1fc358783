// Checkpoints, the target sequence, the navigation arrows and the bob tweens.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "world/ArrowCollider.h"
#include "world/ArrowScript.h"
#include "world/Targets.h"
#include "world_fixture.h"

using namespace eng;
using namespace world_test;
using testing_support::Headless;

namespace {

// A kinematic box that the test moves by hand, so it enters triggers.
std::string mover(const std::string& name, double x, double z, const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "id": ")" + name + R"(", "position": )" + vec(x, 0, z) +
           R"(, "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                     {"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]})" + extra + "]}";
}

std::string volume(const std::string& name, const std::string& id, const std::string& tag, double x, double z,
                   const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "id": ")" + id + R"(", "tag": ")" + tag + R"(", "position": )" + vec(x, 0, z) +
           R"(, "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]})" + extra + "]}";
}

void moveTo(Headless& h, const std::string& name, Vec3 p) {
    h->find(name)->transform()->setPosition(p);
    h.step(2);
}

bool activeSelf(Headless& h, const std::string& name) {
    for (auto& o : h->objects())
        if (o->name == name) return o->activeSelf();
    return false;
}

// The heading of an object's forward axis toward a point, in degrees (0 = looking straight at it).
float offAxis(GameObject* o, Vec3 p) {
    const Vec3 to = glm::normalize(p - o->transform()->position());
    return std::acos(std::min(1.f, glm::dot(o->transform()->forward(), to))) * 180.f / (float)M_PI;
}

}  // namespace

// Four targets: the checkpoints fire once each, whoever enters them (here a
// traffic car stand-in and a second pass of the same box); "count" rises by
// two per passage and entries 1, 3, 3, 3 become current.
TEST(Checkpoints, FireOnceAndAdvanceTheTargetSequence) {
    Headless h;
    std::string objs = R"({"name": "Hud Camera", "tag": "Hud Camera", "components": [{"type": "HudCameraScript"},
        {"type": "Targets", "targets": ["t0", "t1", "t2", "t3"]}]})";
    for (int i = 0; i < 4; ++i)
        objs += "," + volume("Target " + std::to_string(i), "t" + std::to_string(i), "Untagged", 100 + 10 * i, 50);
    for (int i = 0; i < 4; ++i)
        objs += "," + volume("Checkpoint " + std::to_string(i), "c" + std::to_string(i), "Untagged", 10 * i, 0,
                             R"(, {"type": "Trigger"})");
    objs += "," + mover("Car", -10, 0);
    h.load(R"({"objects": [)" + objs + "]}");
    Targets* t = h->find("Hud Camera")->getComponent<Targets>();
    h.step();
    EXPECT_EQ(t->currentTarget.get(), h->find("Target 0"));
    const int expectCount[] = {2, 4, 6, 8};
    const char* expectCurrent[] = {"Target 1", "Target 3", "Target 3", "Target 3"};
    const char* expectLog[] = {"count =  1", "count =  3", "count =  5", "count =  7"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        moveTo(h, "Car", {10.f * i, 0, 0});
        EXPECT_FALSE(activeSelf(h, "Checkpoint " + std::to_string(i)));
        EXPECT_EQ(t->count, expectCount[i]);
        EXPECT_EQ(t->currentTarget.get(), h->find(expectCurrent[i]));
        EXPECT_EQ(h->log().count(expectLog[i]), 1);
        // Out and back in: a spent checkpoint stays spent.
        moveTo(h, "Car", {10.f * i, 0, -20});
        moveTo(h, "Car", {10.f * i, 0, 0});
        EXPECT_EQ(t->count, expectCount[i]);
    }
}

// The single-piece arrow builds its route of ten from the holder's children
// (logging each), points at the current one, advances on any "Target" it
// enters (hiding it), ignores other triggers and wraps after the tenth.
TEST(Arrows, SinglePiecePointsAtTheCurrentWaypointAndMovesOn) {
    Headless h;
    std::string kids;
    for (int i = 0; i < 11; ++i)
        kids += std::string(i ? "," : "") + volume("WP" + std::to_string(i), "wp" + std::to_string(i), "Target", 20 * i, 40);
    std::string objs = R"({"name": "Route", "id": "route", "children": [)" + kids + "]}";
    objs += "," + volume("Other Zone", "oz", "signal", -30, 0);
    objs += "," + mover("Arrow", 0, 0, R"(, {"type": "ArrowScript", "targetObjects": "route", "waypoints": ["wp10"]})");
    h.load(R"({"objects": [)" + objs + "]}");
    ArrowScript* a = h->find("Arrow")->getComponent<ArrowScript>();
    GameObject* arrow = h->find("Arrow");
    h.step();
    ASSERT_EQ(a->waypoints.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(h->log().count(" Object Num = " + std::to_string(i)), 1);
        EXPECT_EQ(a->waypoints[(size_t)i].get(), any(h.e(), "WP" + std::to_string(i))->transform());
    }
    EXPECT_LT(offAxis(arrow, {0, 0, 40}), 0.1f);
    moveTo(h, "Arrow", {-30, 0, 0});
    EXPECT_EQ(a->index(), 0);
    // WP5 is not the current waypoint, and still counts.
    moveTo(h, "Arrow", {100, 0, 40});
    EXPECT_EQ(a->index(), 1);
    EXPECT_FALSE(activeSelf(h, "WP5"));
    moveTo(h, "Arrow", {100, 0, 0});
    EXPECT_LT(offAxis(arrow, {20, 0, 40}), 0.1f);
    for (int i : {0, 1, 2, 3, 4, 6, 7, 8, 9}) {
        moveTo(h, "Arrow", {20.f * i, 0, 40});
        moveTo(h, "Arrow", {20.f * i, 0, 0});
    }
    EXPECT_EQ(a->index(), 0);
    EXPECT_EQ(a->current(), any(h.e(), "WP0")->transform());
    EXPECT_FALSE(activeSelf(h, "WP0"));
    EXPECT_LT(offAxis(arrow, {0, 0, 40}), 0.1f);
}

// The two-piece arrow: the collider advances only at its current waypoint
// (wrapping after the last of three), and the visible arrow follows it.
TEST(Arrows, TwoPieceAdvancesOnlyAtTheCurrentWaypoint) {
    Headless h;
    std::string objs;
    for (int i = 0; i < 3; ++i)
        objs += volume("WP" + std::to_string(i), "wp" + std::to_string(i), "Untagged", 20 * i, 40) + ",";
    objs += mover("Sensor", 0, 0, R"(, {"type": "ArrowCollider", "waypoints": ["wp0", "wp1", "wp2"]})");
    objs += R"(, {"name": "Pointer", "position": [0, 3, 0], "components": [{"type": "Arrow", "arrowCollider": "Sensor"}]})";
    h.load(R"({"objects": [)" + objs + "]}");
    ArrowCollider* c = h->find("Sensor")->getComponent<ArrowCollider>();
    GameObject* pointer = h->find("Pointer");
    h.step();
    EXPECT_LT(offAxis(pointer, {0, 0, 40}), 0.1f);
    moveTo(h, "Sensor", {20, 0, 40});  // waypoint 1, not current
    EXPECT_EQ(c->index(), 0);
    EXPECT_TRUE(activeSelf(h, "WP1"));
    const float expected[3][2] = {{20, 40}, {40, 40}, {0, 40}};
    for (int i = 0; i < 3; ++i) {
        moveTo(h, "Sensor", {0, 0, 0});
        moveTo(h, "Sensor", {20.f * i, 0, 40});
        EXPECT_FALSE(activeSelf(h, "WP" + std::to_string(i)));
        EXPECT_EQ(c->index(), (i + 1) % 3);
        EXPECT_LT(offAxis(pointer, {expected[i][0], 0, expected[i][1]}), 0.1f) << i;
    }
    EXPECT_EQ(c->waypoint.get(), any(h.e(), "WP0")->transform());
}

// The bob tweens, sampled over two ping-pong periods: the arrow rises half a
// unit and back every 1.2 s; the swing runs to (0, 2) and back every second.
TEST(Arrows, BobTweens) {
    Headless h;
    h.load(R"({"objects": [
      {"name": "Bob", "position": [5, 3, 7], "components": [{"type": "ArrowMov"}]},
      {"name": "Swing", "position": [4, 1, 9], "components": [{"type": "ArrowMovey"}]}]})");
    auto tri = [](double t, double leg) {
        const double u = std::fmod(t / leg, 2.0);
        return u < 1 ? u : 2 - u;
    };
    for (int f = 0; f <= 150; ++f) {
        const double t = f * h.dt();
        const Vec3 b = h->find("Bob")->transform()->position(), s = h->find("Swing")->transform()->position();
        SCOPED_TRACE(t);
        EXPECT_NEAR(b.y, 3 + 0.5 * tri(t, 0.6), 0.02);
        EXPECT_NEAR(b.x, 5, 1e-4);
        EXPECT_NEAR(b.z, 7, 1e-4);
        EXPECT_NEAR(s.x, 4 - 4 * tri(t, 0.5), 0.15);
        EXPECT_NEAR(s.y, 1 + 1 * tri(t, 0.5), 0.04);
        EXPECT_NEAR(s.z, 9, 1e-4);
        h.step();
    }
}
