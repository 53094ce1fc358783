// What the session recording adds to a level frame: capturing the frame's
// input, following the truck for the ghost track and moving a ghost truck.
// Compare BM_LevelFrameRecorded and BM_LevelFrameGhost with BM_LevelFrameBare
// of the same run.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "ghost/GhostTruck.h"
#include "ghost/SessionRecorder.h"
#include "support/HeadlessFixture.h"

namespace {

enum Mode { Bare, Recorded, Ghost };

void levelFrames(benchmark::State& st, Mode mode) {
    testing_support::HeadlessOptions o;
    o.run.echoLog = false;
    o.run.prefInts = {{"Level", 2}, {"Truck", 2}};
    testing_support::Headless h(o);
    hauler::SessionRecorder session;
    session.afterBootstrap(h.e(), o.run, "Level2");
    if (!h.scene("Level2")) st.SkipWithError("no Level2");
    if (mode == Ghost) {
        auto* g = h->createObject("Ghost Truck")->addComponent<GhostTruck>();
        g->truckName = "Truck2";
        for (int i = 0; i < 4000; ++i) g->track.push_back({i * 0.066f, {3, 1, 20 + i * 0.1f}, eng::Quat{1, 0, 0, 0}});
    }
    // Past the intro: the truck is live.
    for (int i = 0; i < 1100; ++i) h.step();
    for (auto _ : st) {
        if (mode != Bare) session.beforeFrame(h.e(), h.dt());
        h.e().frame(h.dt());
        if (mode != Bare) session.afterFrame(h.e());
    }
}

void BM_LevelFrameBare(benchmark::State& st) { levelFrames(st, Bare); }
void BM_LevelFrameRecorded(benchmark::State& st) { levelFrames(st, Recorded); }
void BM_LevelFrameGhost(benchmark::State& st) { levelFrames(st, Ghost); }
BENCHMARK(BM_LevelFrameBare)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_LevelFrameRecorded)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_LevelFrameGhost)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
