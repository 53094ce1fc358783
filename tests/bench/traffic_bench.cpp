// Traffic: logic and physics of a level frame (no rendering) in free mode,
// whose city carries 50 looping traffic cars, three turning cars and a queue
// at road works; and the same frame with the traffic switched off, so that
// the difference is what the traffic costs. Target: traffic under 0.35 ms.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "support/HeadlessFixture.h"
#include "world/waypoints.h"

namespace {

void BM_FreeModeFrame(benchmark::State& st) {
    const bool traffic = st.range(0) != 0;
    testing_support::HeadlessOptions o;
    o.run.echoLog = false;
    o.run.prefInts = {{"Level", 0}, {"Truck", 2}};
    testing_support::Headless h(o);
    if (!h.scene("Level0")) {
        st.SkipWithError("no Level0");
        return;
    }
    int cars = 0;
    for (auto& obj : h->objects()) cars += obj->getComponent<waypoints>() != nullptr;
    if (!traffic)
        if (eng::GameObject* t = h->find("Traffic")) t->setActive(false);
    if (st.range(0) == 2)
        for (auto& obj : h->objects())
            if (auto* w = obj->getComponent<waypoints>()) w->setEnabled(false);
    // Past the intro flight: the clock runs at full speed from here.
    h.step(1100);
    for (auto _ : st) h.step();
    st.counters["traffic cars"] = traffic ? cars : 0;
}
BENCHMARK(BM_FreeModeFrame)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
