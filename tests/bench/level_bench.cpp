// Level scene loads: the scene file read and parsed, every object and
// template instantiated, the physics bodies made, the previous level torn
// down. Each level should come up in under 50 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/JsonRead.h"
#include "support/HeadlessFixture.h"

namespace {

testing_support::HeadlessOptions levelOptions(int level) {
    testing_support::HeadlessOptions o;
    o.run.echoLog = false;
    o.run.prefInts = {{"Level", level}, {"Truck", 1}};
    return o;
}

// A level loaded again over itself (its textures and templates are read
// already, as when a level is replayed or one with the same props follows).
void BM_LoadLevelScene(benchmark::State& st) {
    const int level = (int)st.range(0);
    testing_support::Headless h(levelOptions(level));
    const std::string name = "Level" + std::to_string(level);
    h.scene(name);
    for (auto _ : st) {
        if (!h.scene(name)) st.SkipWithError("no such scene");
        benchmark::DoNotOptimize(h->objects().size());
    }
    st.counters["objects"] = (double)h->objects().size();
}
BENCHMARK(BM_LoadLevelScene)->DenseRange(0, 20)->Unit(benchmark::kMillisecond);

// The first load into a fresh engine: every texture, mesh and template is
// read from disk as well.
void BM_LoadLevelSceneFirst(benchmark::State& st) {
    const int level = (int)st.range(0);
    const std::string name = "Level" + std::to_string(level);
    for (auto _ : st) {
        st.PauseTiming();
        auto h = std::make_unique<testing_support::Headless>(levelOptions(level));
        st.ResumeTiming();
        if (!h->scene(name)) st.SkipWithError("no such scene");
        st.PauseTiming();
        h.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevelSceneFirst)->DenseRange(0, 20)->Unit(benchmark::kMillisecond);

// A level's scene file read into a data document (the first step of each load).
void BM_ReadLevelData(benchmark::State& st) {
    const std::string text = testing_support::readText(std::string(HAULER_TEST_ASSETS) + "/scenes/Level" + std::to_string(st.range(0)) + ".json");
    for (auto _ : st) {
        eng::DataDoc doc;
        std::string why;
        if (!eng::parseData(text, doc, why)) st.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(doc.root.size());
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ReadLevelData)->Arg(0)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace
