// Level scene loads: the scene file read and parsed, every object and
// template instantiated, the physics bodies made. Each level should come up
// in under 50 ms.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "support/HeadlessFixture.h"

namespace {

void BM_LoadLevelScene(benchmark::State& st) {
    const int level = (int)st.range(0);
    testing_support::HeadlessOptions o;
    o.run.echoLog = false;
    o.run.prefInts = {{"Level", level}, {"Truck", 1}};
    testing_support::Headless h(o);
    const std::string name = "Level" + std::to_string(level);
    for (auto _ : st) {
        if (!h.scene(name)) st.SkipWithError("no such scene");
        benchmark::DoNotOptimize(h->objects().size());
    }
    st.counters["objects"] = (double)h->objects().size();
}
BENCHMARK(BM_LoadLevelScene)->DenseRange(0, 20)->Unit(benchmark::kMillisecond);

}  // namespace
