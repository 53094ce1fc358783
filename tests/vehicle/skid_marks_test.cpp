// Skid marks and skid sound on the real trucks: strips of "Mark" quads joined
// edge to edge that go 2 s after each was laid, sounds at their rate, and the
// rear wheels' marks while they spin up under throttle.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Components.h"
#include "engine/core/Input.h"
#include "ui/DestroyObj.h"
#include "vehicle/SkidMarks.h"
#include "vehicle/TruckRig.h"
#include "vehicle/skidSound.h"

using namespace eng;
using vehicle_test::RigOptions;
using vehicle_test::TruckRig;

namespace {

std::vector<GameObject*> named(TruckRig& t, const std::string& name) {
    std::vector<GameObject*> out;
    for (auto& o : t.h->objects())
        if (!o->isDestroying() && o->name == name) out.push_back(o.get());
    return out;
}

std::vector<Vec3> corners(GameObject* mark) { return mark->getComponent<MeshFilter>()->mesh->vertices; }

// A truck rolling straight at about 20 km/h, its front left emitter to hand.
struct Rolling : TruckRig {
    skidSound* fl = nullptr;
    Rolling() : TruckRig(opts()) {
        ds->engineStart = 1;
        ds->accelerator = 1;
        seconds(4);
        ds->accelerator = 0;
        fl = part("Rig/WheelCollider FL")->gameObject()->getComponent<skidSound>();
        for (auto* e : truck->getComponentsInChildren<SkidEmitter>()) e->skidAt = 1e9f;  // only what the test asks for
        h.step();
    }
    static RigOptions opts() {
        RigOptions o;
        o.truck = 2;
        return o;
    }
};

}  // namespace

TEST(SkidMarks, TheSixTrucksCarryBothVariants) {
    for (int n = 1; n <= 6; ++n) {
        RigOptions o;
        o.truck = n;
        TruckRig t(o);
        for (const char* w : {"FL", "FR"})
            EXPECT_TRUE(t.part(std::string("Rig/WheelCollider ") + w)->gameObject()->getComponent<skidSound>()) << n << w;
        for (const char* w : {"RL", "RR"}) {
            auto* s = t.part(std::string("Rig/WheelCollider ") + w)->gameObject()->getComponent<SkidMarks>();
            ASSERT_TRUE(s) << n << w;
            EXPECT_TRUE(s->rearWheel);
            EXPECT_TRUE(s->skidSoundTemplate);
        }
    }
}

TEST(SkidMarks, StripsJoinQuadToQuadAndEachGoesTwoSecondsAfterItWasLaid) {
    Rolling t;
    ASSERT_TRUE(t.fl);
    std::map<GameObject*, int> laid;
    std::vector<GameObject*> order;
    auto collect = [&](int frame) {
        for (GameObject* m : named(t, "Mark"))
            if (!laid.count(m)) {
                laid[m] = frame;
                order.push_back(m);
            }
    };
    t.fl->skidAt = -1;  // skids whatever the slip
    for (int f = 0; f < 10; ++f) {
        t.h.step();
        collect(f);
    }
    ASSERT_EQ(order.size(), 10u);
    // The first quad has no length; each next one starts at the last one's far edge.
    const auto first = corners(order[0]);
    EXPECT_EQ(first[0], first[3]);
    EXPECT_EQ(first[1], first[2]);
    float length = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        const auto a = corners(order[i - 1]), b = corners(order[i]);
        EXPECT_EQ(b[1], a[2]) << i;
        EXPECT_EQ(b[0], a[3]) << i;
        length += glm::length(b[2] - b[1]);
        // Across the wheel, a centimetre over the road.
        EXPECT_NEAR(glm::length(b[3] - b[2]), 2 * t.fl->markWidth, 1e-4f);
        EXPECT_NEAR(b[2].y, 0.01f, 0.01f);
    }
    // As long as the wheel rolled (a quad per frame, the contact moving with each physics step).
    const float rolled = glm::length(t.rb->velocity()) * 9 / 60.f;
    EXPECT_NEAR(length, rolled, 0.15f * rolled);
    EXPECT_GT(length, 0.5f);
    // A frame without a skid ends the strip: the next quad seeds a new one.
    t.fl->skidAt = 1e9f;
    t.h.step();
    collect(10);
    EXPECT_EQ(order.size(), 10u);
    t.fl->skidAt = -1;
    t.h.step();
    collect(11);
    ASSERT_EQ(order.size(), 11u);
    const auto seed = corners(order[10]);
    EXPECT_EQ(seed[0], seed[3]);
    t.fl->skidAt = 1e9f;
    // Each quad lives 2 s (120 frames of 1/60 s): the strip goes from its tail.
    std::map<GameObject*, int> gone;
    for (int f = 12; f < 12 + 140; ++f) {
        t.h.step();
        auto alive = named(t, "Mark");
        for (GameObject* m : order)
            if (!gone.count(m) && std::find(alive.begin(), alive.end(), m) == alive.end()) gone[m] = f;
    }
    ASSERT_EQ(gone.size(), order.size());
    for (GameObject* m : order) EXPECT_NEAR(gone[m] - laid[m], 120, 1) << "mark laid in frame " << laid[m];
}

// A pause (or a dialog that stops time) lays nothing: a long pause must not
// grow the scene by two marks a frame that never age away.
TEST(SkidMarks, NoMarksOrSoundsWhileTimeStands) {
    Rolling t;
    t.fl->skidAt = -1;
    t.h.step(3);
    const size_t marks = named(t, "Mark").size(), sounds = named(t, "Skid Sound").size();
    ASSERT_GT(marks, 0u);
    t.h->setTimeScale(0);
    t.h.step(600);
    EXPECT_LE(named(t, "Mark").size(), marks);
    EXPECT_LE(named(t, "Skid Sound").size(), sounds);
    // Time runs again: the strip goes on and the old marks still age away.
    t.h->setTimeScale(1);
    t.h.step();
    EXPECT_FALSE(named(t, "Mark").empty());
}

TEST(SkidMarks, SoundsComeAtTheirRate) {
    Rolling t;
    t.fl->skidAt = -1;
    int sounds = 0;
    float last = t.fl->soundWait;
    for (int f = 0; f < 60; ++f) {
        t.h.step();
        if (t.fl->soundWait > last) ++sounds;
        last = t.fl->soundWait;
    }
    // 15 a second with the defaults: one every fourth frame.
    EXPECT_EQ(sounds, 15);
    EXPECT_FALSE(named(t, "Skid Sound").empty());
    EXPECT_LE(named(t, "Skid Sound").size(), 6u);  // each copy plays a moment and goes
}

TEST(SkidMarks, ARearWheelSpinningUpSlowlyUnderThrottleMarksTheRoad) {
    RigOptions o;
    o.truck = 1;
    o.touch = false;  // the keyboard's throttle axis
    TruckRig t(o);
    t.seconds(1);
    auto* rl = t.part("Rig/WheelCollider RL")->gameObject()->getComponent<SkidMarks>();
    auto* fl = t.part("Rig/WheelCollider FL")->gameObject()->getComponent<skidSound>();
    t.h.step(5);
    EXPECT_FALSE(rl->isSkidding());
    const int up = keyCode("up");
    t.h->input().injectKey(up, true);
    t.h.step(10);
    EXPECT_LT(t.wheel(2)->rpm(), SkidMarks::kSpinUpRpm);
    EXPECT_TRUE(rl->isSkidding());
    EXPECT_FALSE(fl->isSkidding());
    // The same wheel without its flag lays nothing.
    rl->rearWheel = false;
    t.h.step(2);
    EXPECT_FALSE(rl->isSkidding());
    rl->rearWheel = true;
    // Past 300 rpm the spin-up marks stop.
    for (int i = 0; i < 3000 && t.wheel(2)->rpm() < SkidMarks::kSpinUpRpm + 20; ++i) t.h.step();
    ASSERT_GE(t.wheel(2)->rpm(), SkidMarks::kSpinUpRpm);
    t.h.step();
    EXPECT_FALSE(rl->isSkidding());
}
