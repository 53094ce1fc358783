// One headless frame of the menu screens a player waits on: the garage and
// the results screen with the rate-us dialog up (pointer tests, the select
// button's look, the dialogs' motion guards, the button row). No renderer.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "support/HeadlessFixture.h"

namespace {

void BM_MenuFrame(benchmark::State& st, const char* scene) {
    testing_support::HeadlessOptions o;
    o.run.echoLog = false;
    o.run.prefInts = {{"TotalEarning", 300}, {"Level", 3}, {"UnlockedLevel", 3}};
    o.run.prefStrings = {{"GameOver", "LevelComplete"}};
    o.run.settings = {{"ads.desktop", "0"}};
    testing_support::Headless h(o);
    if (!h.scene(scene)) st.SkipWithError("no such scene");
    h.step(90);  // dialogs and tweens at rest
    for (auto _ : st) h.step();
}
BENCHMARK_CAPTURE(BM_MenuFrame, Garage, "Truck Selection")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, Results, "Game Over")->Unit(benchmark::kMicrosecond);

}  // namespace
