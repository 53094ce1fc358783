// Rendering costs on whatever GL the machine has (llvmpipe here): a bare
// clear-and-swap frame, and whole frames of the demo scene and a level. Run under a
// display (xvfb-run) so the swap is a real one:
//   xvfb-run -a -s "-screen 0 1920x1080x24" hauler_bench --benchmark_filter=Render
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Bootstrap.h"
#include "BenchWindow.h"
#include "engine/core/Engine.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Renderer.h"

using namespace eng;

namespace {

using bench::TimedRenderer;
using bench::Window;

// Every thread of the process: a software rasteriser's workers included.
double processCpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

void BM_RenderClearAndSwap(benchmark::State& st) {
    Window w;
    if (!w.ok) {
        st.SkipWithError("no window");
        return;
    }
    for (auto _ : st) {
        glClearColor(0.2f, 0.3f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        w.desk->swapBuffers();
        glFinish();
    }
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole frame (logic, physics, rendering, swap) of a scene at 1280x720.
void BM_RenderSceneFrame(benchmark::State& st, const char* scene) {
    Window w;
    if (!w.ok) {
        st.SkipWithError("no window");
        return;
    }
    RunOptions o;
    o.assets = HAULER_TEST_ASSETS;
    o.echoLog = false;
    std::string err;
    if (!bootstrap(*w.e, o, err) || !w.e->loadSceneNow(scene)) {
        st.SkipWithError("no such scene");
        return;
    }
    w.e->platform().setScreenSize(w.desk->screenWidth(), w.desk->screenHeight());
    w.e->setRenderer(createGLRenderer(*w.e));
    for (int i = 0; i < 10; ++i) {  // uploads, glyphs and static batches happen in the first frames
        w.e->frame(1.0 / 60);
        w.desk->swapBuffers();
    }
    glFinish();
    double tFrame = 0, tSwap = 0, tFinish = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : st) {
        auto t0 = Clock::now();
        w.e->frame(1.0 / 60);
        auto t1 = Clock::now();
        w.desk->swapBuffers();
        auto t2 = Clock::now();
        glFinish();
        auto t3 = Clock::now();
        tFrame += std::chrono::duration<double, std::milli>(t1 - t0).count();
        tSwap += std::chrono::duration<double, std::milli>(t2 - t1).count();
        tFinish += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    const double n = double(std::max<benchmark::IterationCount>(st.iterations(), 1));
    st.counters["frame_ms"] = tFrame / n;
    st.counters["swap_ms"] = tSwap / n;
    st.counters["finish_ms"] = tFinish / n;
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["width"] = w.desk->screenWidth();
    st.counters["height"] = w.desk->screenHeight();
}
BENCHMARK_CAPTURE(BM_RenderSceneFrame, Demo, "Demo")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderSceneFrame, Level1, "Level1")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderSceneFrame, Level3, "Level3")->Unit(benchmark::kMillisecond)->UseRealTime();

// A level as the figure table renders it (its truck, the intro flight after
// the first frames), and where the frame goes: render submission on the main
// thread, the CPU of all threads, and what reached the GPU.
void BM_RenderLevelFrame(benchmark::State& st, const char* scene) {
    Window w;
    if (!w.ok) {
        st.SkipWithError("no window");
        return;
    }
    RunOptions o;
    o.assets = HAULER_TEST_ASSETS;
    o.echoLog = false;
    o.prefInts = {{"Level", std::atoi(scene + 5)}, {"Truck", 2}};
    std::string err;
    if (!bootstrap(*w.e, o, err) || !w.e->loadSceneNow(scene)) {
        st.SkipWithError("no such scene");
        return;
    }
    w.e->platform().setScreenSize(w.desk->screenWidth(), w.desk->screenHeight());
    auto timed = std::make_unique<TimedRenderer>(createGLRenderer(*w.e));
    TimedRenderer* tr = timed.get();
    w.e->setRenderer(std::move(timed));
    for (int i = 0; i < 40; ++i) {
        w.e->frame(1.0 / 60);
        w.desk->swapBuffers();
    }
    glFinish();
    double render = 0, cpu = 0;
    RenderStats sum;
    for (auto _ : st) {
        const double c0 = processCpuMs();
        w.e->frame(1.0 / 60);
        w.desk->swapBuffers();
        glFinish();
        cpu += processCpuMs() - c0;
        render += tr->last;
        const RenderStats rs = tr->stats();
        sum.draws += rs.draws;
        sum.shadowDraws += rs.shadowDraws;
        sum.triangles += rs.triangles;
        sum.shadowTriangles += rs.shadowTriangles;
    }
    const double n = double(std::max<benchmark::IterationCount>(st.iterations(), 1));
    st.counters["render_cpu_ms"] = render / n;
    st.counters["all_cpu_ms"] = cpu / n;
    st.counters["draws"] = sum.draws / n;
    st.counters["shadow_draws"] = sum.shadowDraws / n;
    st.counters["triangles"] = double(sum.triangles) / n;
    st.counters["shadow_triangles"] = double(sum.shadowTriangles) / n;
}
BENCHMARK_CAPTURE(BM_RenderLevelFrame, Level1, "Level1")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(150);
BENCHMARK_CAPTURE(BM_RenderLevelFrame, Level3, "Level3")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(150);

}  // namespace
