// The touch HUD's own work in one frame of a level: the HUD's touch loop and
// button ray casts, the steering wheel and the continue watch, with one
// finger on the accelerator and one turning the wheel.
#include <benchmark/benchmark.h>

#include <cmath>

#include "controls/Rotation.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "level/ContinueOffer.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"

namespace {

void BM_HudTouchFrame(benchmark::State& st) {
    testing_support::HeadlessOptions o;
    o.run.echoLog = false;
    o.run.touch = true;
    o.run.prefInts = {{"Level", 2}, {"Truck", 2}};
    testing_support::Headless h(o);
    if (!h.scene("Level2")) {
        st.SkipWithError("no Level2");
        return;
    }
    h.step(2);
    auto* hud = h->find("Hud Camera")->getComponent<HudCameraScript>();
    auto* offer = h->find("Hud Camera")->getComponent<ContinueOffer>();
    hud->SkipBtn();
    h.step(3);
    Rotation* rot = nullptr;
    for (auto& obj : h->objects())
        if (auto* r = obj->getComponent<Rotation>()) rot = r;
    const eng::Vec3 gas = hud->HudCamera->worldToScreenPoint(hud->raceButton->transform()->position());
    const eng::Rect& w = rot->steeringRect;
    const eng::Vec2 c{w.x + w.width / 2, (float)eng::Screen::height() - w.y - w.height / 2};
    h->input().injectTouch(0, eng::TouchPhase::Began, {gas.x, gas.y});
    h->input().injectTouch(1, eng::TouchPhase::Began, c + eng::Vec2{0, 80});
    h.step();
    float a = 90;
    for (auto _ : st) {
        a = a > 20 ? a - 1 : 160;
        h->input().injectTouch(1, eng::TouchPhase::Moved, c + 80.f * eng::Vec2{std::cos(a * 0.0174533f), std::sin(a * 0.0174533f)});
        h->input().beginFrame(1.f / 60);
        hud->update();
        rot->update();
        offer->update();
        benchmark::DoNotOptimize(rot->total);
    }
}
BENCHMARK(BM_HudTouchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
