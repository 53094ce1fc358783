// The autopilot's own share of a frame on level 5: by keys and by touch
// (fingers on the gear, a pedal and the wheel), on the first street and
// backing into the bay. Only its call before the frame is timed; the frame
// itself runs untimed between calls.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/Engine.h"
#include "game/SceneContract.h"
#include "level/Autopilot.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"

namespace {

testing_support::HeadlessOptions options(bool touch) {
    testing_support::HeadlessOptions o;
    o.run.echoLog = false;
    o.run.touch = touch;
    o.run.prefInts = {{"Level", 5}, {"Truck", 6}};
    return o;
}

// range(0): 1 by touch; range(1): 1 in the bay (from the first frame backwards).
void BM_AutopilotBeforeFrame(benchmark::State& st) {
    const bool touch = st.range(0) != 0, bay = st.range(1) != 0;
    testing_support::Headless h(options(touch));
    if (!h.scene("Level5")) {
        st.SkipWithError("no Level5");
        return;
    }
    hauler::Autopilot pilot(h.e());
    auto frame = [&] {
        pilot.beforeFrame();
        h.step();
    };
    for (int f = 0; f < 1200; ++f) frame();  // past the intro, up to speed
    if (bay) {
        // Backwards: the down key held, or the gear on R.
        eng::GameObject* hudObject = h->find(game::objname::HudCamera);
        HudCameraScript* hud = hudObject ? hudObject->getComponent<HudCameraScript>() : nullptr;
        auto backing = [&] { return h->input().getAxisRaw("Vertical") < 0 || (hud && hud->direction == -1.f); };
        for (int f = 0; f < 12000 && !backing(); ++f) frame();
        if (!backing()) st.SkipWithError("never backed up");
    }
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        pilot.beforeFrame();
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        h.step();
    }
}
BENCHMARK(BM_AutopilotBeforeFrame)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"touch", "bay"})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
