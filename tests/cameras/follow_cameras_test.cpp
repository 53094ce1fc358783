// The follow step, the view presets, the intro flight and the camera shake.
#include <gtest/gtest.h>

#include "cameras/SmoothFollowCSharp.h"
#include "cameras/cameraShake.h"
#include "cameras/smoothMainMenu.h"
#include "cameras/smoothfollowTr.h"
#include "engine/core/Engine.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"

using namespace eng;
using testing_support::Headless;

namespace {

// Loose enough for expected values rounded to three decimals: 6 * sin 60 is 5.19615, written as
// 5.196 below.
constexpr float kEps = 1e-3f;

// A truck-shaped stand-in, the HUD with its skip button, and one camera.
std::string scene(const std::string& cameraComponents, const std::string& targetTag = "Truck", bool withHud = true) {
    // The fragment carries its own trailing comma, so leaving the HUD out still gives valid JSON
    // between the target and the camera.
    const std::string hud = withHud ? R"(
      {"name": "Hud Camera", "tag": "Hud Camera", "components": [{"type": "HudCameraScript", "skipBtn": "skip"}],
       "children": [{"name": "Skip", "id": "skip"}]},)" : "";
    return R"({"objects": [
      {"name": "Target", "tag": ")" + targetTag + R"(", "position": [10, 1, 20], "euler": [0, 90, 0]},)" + hud + R"(
      {"name": "Camera", "position": [0, 5, 0], "components": [)" + cameraComponents + R"(]}
    ]})";
}

// The object must exist in the scene, as the result of find is dereferenced unchecked; only a
// missing component comes back as null.
template <class T> T* on(Headless& h, const char* name) { return h->find(name)->getComponent<T>(); }

}  // namespace

TEST(FollowStep, PutsTheCameraBehindTheTargetAtItsHeight) {
    // Full damping factor (dt large enough) lands on the wanted pose at once.
    struct Case { float side; Vec3 expect; } cases[] = {
        {0, {0, 3, -6}},       // straight behind a target facing +z
        {90, {-6, 3, 0}},      // yaw 90: behind means -x
        {-60, {5.196f, 3, -3}},  // behind and to the right
        {120, {-5.196f, 3, 3}},  // in front and to the left
    };
    for (auto c : cases) {
        // Damping 3 times a dt of 1 gives 3, which has to count as a full step and not overshoot.
        // For side -60 the camera then stands at minus 6 * (sin -60, cos -60), which is x 5.196
        // and z -3.
        FollowPose p = followPose({0, 10, -20}, 0, {0, 0, 0}, 0, 6, 3, 3, 3, c.side, 1.0f);
        EXPECT_NEAR(p.position.x, c.expect.x, kEps) << c.side;
        EXPECT_NEAR(p.position.y, c.expect.y, kEps) << c.side;
        EXPECT_NEAR(p.position.z, c.expect.z, kEps) << c.side;
    }
}

TEST(FollowStep, EasesYawTheShortWayAndHeightLinearly) {
    // From yaw 350 toward 10: a tenth of the way is 352, not 334.
    FollowPose p = followPose({0, 0, 0}, 350, {0, 0, 0}, 10, 6, 10, 1, 1, 0, 0.1f);
    // The wrap accepts the same heading in either form: -8 + 360 and 352 + 360 both reduce to 352.
    EXPECT_NEAR(std::fmod(p.yaw + 360.f, 360.f), 352.f, kEps);
    // Height goes from 0 toward 10 with damping 1 over 0.1 s, a tenth of the way, hence 1.
    EXPECT_NEAR(p.position.y, 1.0f, kEps);
}

TEST(SmoothFollowCSharp, PresetsByCam) {
    SmoothFollowCSharp cam;
    struct { int cam; float d, h, side; } cases[] = {{0, 6, 3, 0}, {1, 9, 5, 0}, {2, 5, 2, -60}, {3, 5, 2, 120}, {4, 9, 3, 120}};
    for (auto c : cases) {
        ASSERT_TRUE(cam.applyPreset(c.cam));
        EXPECT_EQ(cam.distance, c.d);
        EXPECT_EQ(cam.height, c.h);
        EXPECT_EQ(cam.side, c.side);
        EXPECT_EQ(cam.heightDamping, 3);
        EXPECT_EQ(cam.rotationDamping, 3);
    }
    // Numbers outside 0 to 4 are refused without touching the fields, so the distance is still the
    // 9 that preset 4 set in the last pass of the loop.
    EXPECT_FALSE(cam.applyPreset(5));
    EXPECT_FALSE(cam.applyPreset(-1));
    EXPECT_EQ(cam.distance, 9);  // unchanged
}

TEST(SmoothFollowCSharp, IntroCirclesInSlowMotionForFivePointTwoSecondsOfGameTime) {
    Headless h;
    h.load(scene(R"({"type": "SmoothFollowCSharp"})"));
    auto* hud = on<HudCameraScript>(h, "Hud Camera");
    auto* cam = on<SmoothFollowCSharp>(h, "Camera");
    h.step();
    Prefs& p = h->prefs();
    EXPECT_EQ(p.getInt("selectionOn"), 1);
    EXPECT_EQ(p.getInt("selection"), 0);
    EXPECT_EQ(p.getInt("cam"), 0);
    EXPECT_FLOAT_EQ(h->timeScale(), 0.3f);
    EXPECT_TRUE(hud->isPause);
    EXPECT_FLOAT_EQ(cam->side, 89.5f);
    EXPECT_FLOAT_EQ(cam->distance, 5);
    EXPECT_FLOAT_EQ(cam->height, 0);

    // Measured on the game clock, which runs at 0.3 here: 5.2 game seconds take about 17.3 real
    // ones. The loop below also stops after 10 game seconds, so an intro that doesn't end fails
    // the duration check instead of stepping on.
    const double begun = h->time().time;
    while (h->prefs().getInt("selection") == 0 && h->time().time - begun < 10) h.step();
    EXPECT_NEAR(h->time().time - begun, 5.2, 0.01);
    EXPECT_EQ(p.getInt("selectionOn"), 0);
    EXPECT_EQ(p.getInt("cam"), 0);
    EXPECT_FLOAT_EQ(h->timeScale(), 1.0f);
    // Skip is switched off by now, so it is reached through its parent's transform.
    EXPECT_FALSE(h->find("Hud Camera")->transform()->find("Skip")->gameObject()->activeSelf());
    EXPECT_EQ(cam->runningRoutines("fireView"), 0);

    // Follow mode: preset 0 from the next step on, and the HUD clock runs.
    h.step(2);
    EXPECT_FALSE(hud->isPause);
    EXPECT_FLOAT_EQ(cam->distance, 6);
    EXPECT_FLOAT_EQ(cam->side, 0);
}

TEST(SmoothFollowCSharp, FollowModeWithoutTruckLeavesTheCameraAlone) {
    Headless h;
    h.load(scene(R"({"type": "SmoothFollowCSharp"})", "Untagged"));
    h.step();
    // Ends the intro by hand, so the steps below run in follow mode with no object tagged Truck to
    // follow. The position must then stay exactly equal, without a tolerance.
    h->prefs().setInt("selectionOn", 0);
    const Vec3 before = h->find("Camera")->transform()->position();
    h.step(5);
    const Vec3 after = h->find("Camera")->transform()->position();
    EXPECT_EQ(before, after);
}

TEST(smoothMainMenu, TakesTheWidePresetThatTheLastLevelLeft) {
    Headless h;
    // Stored before the scene loads, as a level would have left it. The same number means other
    // values here than in SmoothFollowCSharp: 30, 18 and 80 in place of 9, 3 and 120.
    h->prefs().setInt("cam", 4);
    h.load(scene(R"({"type": "smoothMainMenu"})", "Truck", false));
    h.step();
    auto* cam = on<smoothMainMenu>(h, "Camera");
    EXPECT_EQ(h->prefs().getInt("selectionOn"), 0);
    EXPECT_EQ(h->prefs().getInt("selection"), 1);
    EXPECT_EQ(cam->distance, 30);
    EXPECT_EQ(cam->height, 18);
    EXPECT_EQ(cam->side, 80);
}

TEST(smoothfollowTr, StandsAboveTheMapTargetEasingUpToEightyUnits) {
    Headless h;
    h.load(scene(R"({"type": "smoothfollowTr"})", "mapView"));
    h.step(2);
    Transform* c = h->find("Camera")->transform();
    EXPECT_NEAR(c->position().x, 10, kEps);
    EXPECT_NEAR(c->position().z, 20, kEps);
    float last = c->position().y;
    h.step(300);
    EXPECT_GT(c->position().y, last);
    // The target stands at y 1, so 80 units above it is 81. Easing only approaches that height,
    // which is why the tolerance is half a unit and not kEps.
    EXPECT_NEAR(c->position().y, 81, 0.5);
}

TEST(cameraShake, StaysStillUntilTheFirstHitThenTremblesEveryFrame) {
    Headless h;
    h.load(scene(R"({"type": "cameraShake", "shake_intensity": 0, "shake_decay": 0.002})"));
    Transform* c = h->find("Camera")->transform();
    h.step(3);
    EXPECT_EQ(c->position(), Vec3(0, 5, 0));

    // This preference is the hit: until it is set, the three steps above leave the camera exactly
    // where the scene put it.
    h->prefs().setInt("shake", 1);
    auto* s = on<cameraShake>(h, "Camera");
    for (int i = 0; i < 20; ++i) {
        // Taken anew before each step, so the limit of 0.1 applies to one frame's movement and not
        // to the drift over all twenty.
        const Vec3 origin = c->position();
        h.step();
        EXPECT_LE(glm::length(c->position() - origin), 0.1f + kEps);
        // The same 0.098 after every step shows that the intensity doesn't wear down: twenty
        // decays of 0.002 from 0.1 would leave 0.06.
        EXPECT_NEAR(s->shake_intensity, 0.098f, kEps);
    }
    EXPECT_FLOAT_EQ(s->shake_decay, 0.002f);
}
