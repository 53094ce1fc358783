// Frame order, behaviour hooks, routines and scene loads on a real headless engine.
#include <gtest/gtest.h>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

#include <nlohmann/json.hpp>
#include <algorithm>

using namespace eng;

namespace {

// The engine creates the probes from JSON, so they reach the running test's log through this
// global. While it is null, trace() does nothing.
std::vector<std::string>* g_trace = nullptr;
void trace(const std::string& s) { if (g_trace) g_trace->push_back(s); }

// Writes "label:hook" for each hook it receives, so one list shows the order across objects and
// hooks.
class Probe : public Behaviour {
    HAULER_COMPONENT(Probe)
public:
    std::string label = "p";
    bool startRoutineInStart = false;
    Probe() { onMessage("tweenDone", [this] { trace(label + ":tweenDone"); }); }
    // Makes both fields settable from the JSON that the tests load.
    void reflect(Reflector& r) override {
        r.field("label", label);
        r.field("startRoutineInStart", startRoutineInStart);
    }
    void awake() override { trace(label + ":awake"); }
    void onEnable() override { trace(label + ":enable"); }
    void onDisable() override { trace(label + ":disable"); }
    void start() override {
        trace(label + ":start");
        if (startRoutineInStart) startRoutine("Tick", tick());
    }
    void update() override { trace(label + ":update"); }
    void lateUpdate() override { trace(label + ":late"); }
    void onGUI() override { trace(label + ":gui"); }
    void onDestroy() override { trace(label + ":destroy"); }
    // The wait comes before the trace, so the first ":routine" entry appears a frame after the
    // start.
    Routine tick() {
        for (;;) {
            co_await NextFrame{};
            trace(label + ":routine");
        }
    }
};

class Waiter : public Behaviour {
    HAULER_COMPONENT(Waiter)
public:
    // -1 means that the wait has not ended yet.
    double resumedAt = -1;
    int resumedFrame = -1;
    int stops = 0;
    void start() override {}
    Routine waitOne() {
        co_await WaitSeconds{1.0};
        resumedAt = engine().time().time;
        resumedFrame = (int)engine().frameCount();
    }
    // Writes through the caller's pointer, so the counter must outlive the routine.
    Routine loopForever(int* counter) {
        for (;;) {
            ++*counter;
            co_await NextFrame{};
        }
    }
    // Stopping its own name does not cut the routine off at once: it runs on to the next co_await,
    // so the first increment happens and the second does not.
    Routine stopper() {
        co_await NextFrame{};
        stopRoutines("Loop");
        stopRoutines("Self");  // stops itself too
        ++stops;
        co_await NextFrame{};
        ++stops;  // never reached
    }
};

// Counts before it throws, so the calls can be counted although each one fails.
class Thrower : public Behaviour {
    HAULER_COMPONENT(Thrower)
public:
    int updates = 0;
    void update() override {
        ++updates;
        throw std::runtime_error("boom");
    }
};

// Has one reference meant to point inside a copied object and one meant to point outside it. The
// fixture does not register this type; the test that uses it does.
struct Holder : Behaviour {
    HAULER_COMPONENT(Holder)
public:
    Ref<Transform> target;
    Ref<GameObject> outside;
    void reflect(Reflector& r) override { r.field("target", target); r.field("outside", outside); }
};

struct Fixture : ::testing::Test {
    Engine e;
    std::vector<std::string> log;
    Fixture() {
        g_trace = &log;
        e.log().setEcho(false);
        e.types().add<Probe>();
        e.types().add<Waiter>();
        e.types().add<Thrower>();
    }
    // Runs before the members are destroyed. `log` goes before `e`, so without this reset a
    // destroy hook fired by the engine's teardown would write to a dead list.
    ~Fixture() override { g_trace = nullptr; }
    void frames(int n, double dt = 1.0 / 60) { for (int i = 0; i < n; ++i) e.frame(dt); }
};

TEST_F(Fixture, FrameOrderOfHooks) {
    e.loadObjectsFromJson(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a", "startRoutineInStart": true}]}]})", "t");
    GameObject* a = e.find("A");
    ASSERT_NE(a, nullptr);
    TweenParams p;
    // One frame is about 0.0167 s and two are 0.0333 s, so 0.025 s ends in the second.
    p.time = 0.025f;  // completes in the second frame
    p.onComplete = "tweenDone";
    e.tweens().move(a, {1, 0, 0}, p);
    frames(2);
    // The load itself wakes and enables the probe, before any frame. A routine begun in start()
    // resumes in the next frame, after update and ahead of the tween's message and lateUpdate.
    std::vector<std::string> want = {"a:awake", "a:enable",                                    // creation
                                     "a:start", "a:update", "a:late", "a:gui",                 // frame 1
                                     "a:update", "a:routine", "a:tweenDone", "a:late", "a:gui"};  // frame 2
    EXPECT_EQ(log, want);
}

TEST_F(Fixture, InactiveObjectsWakeWhenFirstActivated) {
    // The child is active in its own right; only its parent holds it back.
    e.loadObjectsFromJson(R"({"objects": [{"name": "A", "active": false, "components": [{"type": "Probe", "label": "a"}],
        "children": [{"name": "Child", "components": [{"type": "Probe", "label": "c"}]}]}]})", "t");
    frames(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(e.find("A"), nullptr);  // find sees active objects only
    GameObject* a = e.objects()[0].get();
    a->setActive(true);
    // Waking goes parent first, then child, and happens inside setActive without waiting for a
    // frame.
    EXPECT_EQ(log, (std::vector<std::string>{"a:awake", "a:enable", "c:awake", "c:enable"}));
    log.clear();
    a->setActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a:disable", "c:disable"}));
}

TEST_F(Fixture, FindByTagIsNewestFirstAndSkipsInactive) {
    e.loadObjectsFromJson(R"({"objects": [{"name": "A", "tag": "T"}, {"name": "B", "tag": "T", "active": false}, {"name": "C", "tag": "T"}]})", "t");
    auto all = e.findAllWithTag("T");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->name, "C");
    EXPECT_EQ(all[1]->name, "A");
    // The single lookup gives the oldest active match, which is the last entry of the newest-first
    // list.
    EXPECT_EQ(e.findWithTag("T")->name, "A");
    EXPECT_EQ(e.findWithTag("Nope"), nullptr);

    // Tags written at run time, objects made and destroyed: the index follows.
    e.find("A")->tag = "U";
    GameObject* d = e.createObject("D");
    d->tag = "T";
    EXPECT_EQ(e.findWithTag("T")->name, "C");
    EXPECT_EQ(e.findWithTag("U")->name, "A");
    // B is inactive and find() would miss it, so the whole object list is searched.
    for (auto& o : e.objects())
        if (o->name == "B") o->setActive(true);
    all = e.findAllWithTag("T");
    // Newest first: D, C, B. B keeps its place by creation, not by when it was activated.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->name, "D");
    EXPECT_EQ(all[2]->name, "B");
    e.destroy(e.find("C"));
    EXPECT_EQ(e.findWithTag("T")->name, "B");  // destroying already hides it
    frames(1);
    EXPECT_EQ(e.findAllWithTag("T").size(), 2u);
    e.find("A")->tag = "Untagged";
    EXPECT_EQ(e.findWithTag("U"), nullptr);
    // The default tag can be looked up like any other; A is the only object carrying it here,
    // since B and D have "T".
    EXPECT_EQ(e.findWithTag("Untagged")->name, "A");
}

TEST_F(Fixture, DestroyHappensAtTheEndOfTheFrame) {
    e.loadObjectsFromJson(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a"}]}]})", "t");
    Ref<GameObject> ref(e.find("A"));
    frames(1);
    e.destroy(ref.get());
    EXPECT_TRUE(ref);  // still there until the frame ends
    // Cleared so that the last entry belongs to the frame in which the object goes away.
    log.clear();
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(log.back(), "a:destroy");
    EXPECT_EQ(e.objects().size(), 0u);
}

TEST_F(Fixture, RoutineWaitsCountGameTime) {
    // `minUnscaled` is the earliest real time for the wait to end: one game second divided by the
    // scale.
    struct Case { float scale; int frames; bool resumes; double minUnscaled; };
    // At scale 0.3 a game second takes 200 frames, and 220 are run; at scale 0 the wait must still
    // be pending after 600.
    for (Case c : {Case{1.f, 70, true, 1.0}, Case{0.3f, 220, true, 10.0 / 3.0}, Case{0.f, 600, false, 0}}) {
        // A separate engine for each case, so that clock, frame count and time scale start afresh.
        Engine en;
        en.log().setEcho(false);
        en.types().add<Waiter>();
        en.loadObjectsFromJson(R"({"objects": [{"name": "W", "components": [{"type": "Waiter"}]}]})", "t");
        en.setTimeScale(c.scale);
        auto* w = en.find("W")->getComponent<Waiter>();
        w->startRoutine("WaitOne", w->waitOne());
        for (int i = 0; i < c.frames; ++i) en.frame(1.0 / 60);
        SCOPED_TRACE(c.scale);
        if (!c.resumes) {
            EXPECT_LT(w->resumedAt, 0);
            continue;
        }
        ASSERT_GE(w->resumedFrame, 1);
        double unscaled = w->resumedFrame / 60.0;
        // The wait may not end early and may end less than two frames late: at scale 0.3, frame
        // 200 or 201. The 1e-9 absorbs rounding in the division.
        EXPECT_GE(unscaled + 1e-9, c.minUnscaled);
        EXPECT_LT(unscaled, c.minUnscaled + 2.0 / 60);
        EXPECT_NEAR(w->resumedAt, 1.0, 0.02);
    }
}

TEST_F(Fixture, StopByNameEndsEveryCopyIncludingTheCaller) {
    e.loadObjectsFromJson(R"({"objects": [{"name": "W", "components": [{"type": "Waiter"}]}]})", "t");
    auto* w = e.find("W")->getComponent<Waiter>();
    int a = 0, b = 0;
    // Two routines under one name, to show that a stop by name ends both and not just the first.
    w->startRoutine("Loop", w->loopForever(&a));
    w->startRoutine("Loop", w->loopForever(&b));
    w->startRoutine("Self", w->stopper());
    EXPECT_EQ(w->runningRoutines("Loop"), 2);
    frames(5);
    EXPECT_EQ(w->runningRoutines("Loop"), 0);
    EXPECT_EQ(w->runningRoutines("Self"), 0);
    EXPECT_EQ(w->stops, 1);
    EXPECT_LE(a, 3);
    // Equal counts show that both copies were stopped in the same pass.
    EXPECT_EQ(a, b);
}

TEST_F(Fixture, RoutinesDieWithTheirObjectsActivity) {
    e.loadObjectsFromJson(R"({"objects": [{"name": "W", "components": [{"type": "Waiter"}]}]})", "t");
    auto* w = e.find("W")->getComponent<Waiter>();
    int n = 0;
    w->startRoutine("Loop", w->loopForever(&n));
    frames(2);
    w->gameObject()->setActive(false);
    // The count when the object went inactive; neither the idle frames nor the reactivation may
    // raise it.
    int at = n;
    frames(3);
    EXPECT_EQ(n, at);
    w->gameObject()->setActive(true);
    frames(2);
    EXPECT_EQ(n, at);  // a stopped routine never resumes
}

TEST_F(Fixture, ExceptionInAHookIsLoggedAndEndsOnlyThatCall) {
    e.loadObjectsFromJson(R"({"objects": [{"name": "T", "components": [{"type": "Thrower"}, {"type": "Probe", "label": "p"}]}]})", "t");
    frames(3);
    EXPECT_EQ(e.find("T")->getComponent<Thrower>()->updates, 3);
    // The probe shares the object with the thrower and still gets its update in each frame.
    EXPECT_EQ(std::count(log.begin(), log.end(), "p:update"), 3);
    int errors = 0;
    for (auto& l : e.log().entries())
        if (l.level == LogLevel::Error && l.text.find("boom") != std::string::npos) ++errors;
    // One error per throw: the failing component stays enabled and is called again in the next
    // frame.
    EXPECT_EQ(errors, 3);
}

TEST_F(Fixture, UnknownMessageWarns) {
    e.loadObjectsFromJson(R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})", "t");
    // The return value tells whether anything handled the message; Probe registers "tweenDone" in
    // its constructor.
    EXPECT_TRUE(e.find("A")->sendMessage("tweenDone"));
    EXPECT_FALSE(e.find("A")->sendMessage("nobodyHasThis"));
    EXPECT_TRUE(e.log().contains("No receiver for message \"nobodyHasThis\" on \"A\""));
}

TEST_F(Fixture, InstantiateCopiesAnObjectWithInnerReferences) {
    e.types().add<Holder>();
    e.loadObjectsFromJson(R"({"objects": [{"name": "Far", "id": "far"},
        {"name": "Car", "id": "car", "components": [{"type": "Holder", "target": "wheel", "outside": "far"}],
         "children": [{"name": "Wheel", "id": "wheel"}]}]})", "t");
    GameObject* copy = e.instantiate(e.find("Car"), {5, 0, 0}, Quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Car(Clone)");
    auto* c = copy->getComponentByTypeName("Holder");
    // The dump writes references as object paths, which shows directly what the copy points to.
    auto fields = nlohmann::json::parse(e.dumpJson());
    (void)c;
    // Without this flag the test would pass unnoticed if no object had the clone's path.
    bool found = false;
    for (auto& o : fields["objects"])
        if (o["path"] == "Car(Clone)") {
            // A reference into the copied tree is moved to the clone's own wheel, while one to an
            // object outside it keeps its target.
            EXPECT_EQ(o["components"][0]["fields"]["target"], "Car(Clone)/Wheel");
            EXPECT_EQ(o["components"][0]["fields"]["outside"], "Far");
            EXPECT_EQ(o["position"], nlohmann::json::parse("[5,0,0]"));
            found = true;
        }
    EXPECT_TRUE(found);
}

}  // namespace
