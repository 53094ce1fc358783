// One frame of the heaviest truck in the game's own logic and physics: it
// pulls a full flatbed round a circle with every wheel laying skid marks,
// its cab springing back from a dent that a hit renews every second. A fixed
// count of frames (20 s of game time) keeps the two seconds of marks filled.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "support/HeadlessFixture.h"
#include "vehicle/CarDamage.h"
#include "vehicle/DriveScript.h"
#include "vehicle/SkidEmitter.h"

using namespace eng;

namespace {

struct Rig {
    testing_support::Headless h;
    DriveScript* ds = nullptr;
    CarDamage* dmg = nullptr;
    Transform* truck = nullptr;
    long long frames = 0;
    Rig() : h(options()) {
        h->prefs().setInt("Truck", 6);
        h->prefs().setInt("Level", 16);
        h.load(R"({"objects": [
          {"name": "Road", "position": [0, -0.5, 0], "scale": [600, 1, 600], "components": [{"type": "BoxCollider"}]},
          {"name": "Hud Camera", "components": [{"type": "HudCameraScript"}]},
          {"template": "Trucks/Level16/Truck6", "name": "Truck", "position": [0, 3.28, 0]}]})");
        h.step();
        h->prefs().setInt("selection", 1);
        h->prefs().setInt("selectionOn", 0);
        GameObject* t = h->find("Truck");
        truck = t->transform();
        ds = t->getComponent<DriveScript>();
        dmg = t->getComponent<CarDamage>();
        dmg->autoBounce = true;
        for (auto* e : t->getComponentsInChildren<SkidEmitter>()) e->skidAt = -1;  // every wheel lays marks
        ds->engineStart = 1;
        ds->steer = 12;
        h.stepSeconds(4);  // up to speed on the circle, the marks' two seconds filled
    }
    static testing_support::HeadlessOptions options() {
        testing_support::HeadlessOptions o;
        o.run.touch = true;
        return o;
    }
    void frame() {
        ds->accelerator = ds->busSpeed < 25 ? 1.f : 0.f;
        if (++frames % 60 == 0) {
            Collision c;
            c.relativeVelocity = {0, 0, -6};
            ContactPoint p;
            p.point = truck->transformPoint({0, -0.5f, 2.8f});
            c.contacts = {p};
            dmg->onCollisionEnter(c);
        }
        h.step();
    }
};

void BM_TruckWithTrailerFrame(benchmark::State& st) {
    Rig rig;
    for (auto _ : st) rig.frame();
    int marks = 0;
    for (auto& o : rig.h->objects()) marks += o->name == "Mark" && !o->isDestroying();
    st.counters["marks"] = marks;
    st.counters["km/h"] = rig.ds->busSpeed;
    st.counters["active"] = rig.truck->gameObject()->activeInHierarchy();
}
BENCHMARK(BM_TruckWithTrailerFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);

}  // namespace
