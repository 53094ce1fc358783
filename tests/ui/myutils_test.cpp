// Screen scaling from the 800 x 480 and 960 x 640 design spaces, and the back key.
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "support/HeadlessFixture.h"
#include "ui/MyUtils.h"
#include "ui/UtilsGUITexture.h"

using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// Headless holds a unique_ptr and cannot be copied; returning it as a temporary builds it directly
// in the caller.
Headless screen(int w, int h, int dw = 0, int dh = 0) {
    HeadlessOptions o;
    o.run.screenW = w;
    o.run.screenH = h;
    o.run.displayW = dw;
    o.run.displayH = dh;
    return Headless(o);
}

}  // namespace

TEST(MyUtils, ScalesDesignPixelsToTheScreen) {
    Headless h = screen(1280, 720);
    // On 1280 x 720 the factors are 1280 / 800 = 1.6 across and 720 / 480 = 1.5 down, so 10 gives
    // 16 and 15. The inputs -100 and 1000 show that results are not clamped to the screen.
    struct { float in; float x; float y; } cases[] = {
        {0, 0, 0}, {10, 16, 15}, {220, 352, 330}, {260, 416, 390}, {480, 768, 720}, {800, 1280, 1200},
        {-100, -160, -150}, {1000, 1600, 1500},
    };
    for (auto c : cases) {
        EXPECT_FLOAT_EQ(MyUtils::getX(c.in), c.x) << c.in;
        EXPECT_FLOAT_EQ(MyUtils::getY(c.in), c.y) << c.in;
    }
}

TEST(MyUtils, ReadsTheScreenOnEveryCall) {
    Headless h = screen(1280, 720);
    EXPECT_FLOAT_EQ(MyUtils::getX(800), 1280);
    // No frame runs after the change, so a factor cached at start or per frame would fail here:
    // 800 must now give 720 and 480 must give 1280.
    h->platform().setScreenSize(720, 1280);
    EXPECT_FLOAT_EQ(MyUtils::getX(800), 720);
    EXPECT_FLOAT_EQ(MyUtils::getY(480), 1280);
}

TEST(MyUtils, BackKeyIsTrueForOneFramePerPress) {
    Headless h = screen(1280, 720);
    MyUtils::bindInput(&h->input());
    MyUtils u;
    std::vector<bool> seen;
    // Steps first and asks once, so `seen` holds one answer per frame. Keys are injected before
    // the frame that should notice them.
    auto frame = [&] { h.step(); seen.push_back(u.isBackKeyPressed()); };
    frame();
    h->input().injectKey(eng::key::Escape, true);
    frame();
    frame();  // held
    h->input().injectKey(eng::key::Escape, false);
    frame();
    h->input().injectKey(eng::key::Escape, true);
    frame();
    // The frames are idle, pressed, held, released and pressed again; just the two fresh presses
    // count.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, false, true}));
}

TEST(UtilsGUITexture, DesignAndDisplayFractions) {
    // Screen and display sizes differ on purpose: the ratios must come from the display, 1920 /
    // 960 = 2 and 1080 / 640 = 1.6875, not from 1280 x 720.
    Headless h = screen(1280, 720, 1920, 1080);
    EXPECT_FLOAT_EQ(UtilsGUITexture::getRatioOfX(), 2.0f);
    EXPECT_FLOAT_EQ(UtilsGUITexture::getRatioOfY(), 1.6875f);
    // Positions divide by the display size: 960 / 1920 and 540 / 1080 both give 0.5.
    EXPECT_FLOAT_EQ(UtilsGUITexture::getScaledPositionX(960), 0.5f);
    EXPECT_FLOAT_EQ(UtilsGUITexture::getScaledPositionY(540), 0.5f);
    // Sizes divide by the design space whatever the device.
    EXPECT_FLOAT_EQ(UtilsGUITexture::getScaledWidth(960), 1.0f);
    EXPECT_FLOAT_EQ(UtilsGUITexture::getScaledHeight(320), 0.5f);
}

TEST(UtilsGUITexture, DesignSizeIsWritable) {
    Headless h = screen(1280, 720, 1920, 1080);
    // The design width is static and outlives this test, so it is saved here and put back at the
    // end; otherwise later tests in the process would compute with 480.
    const float saved = UtilsGUITexture::DESIGN_SCREEN_WIDTH_PIXELS;
    EXPECT_FLOAT_EQ(saved, 960.0f);
    EXPECT_FLOAT_EQ(UtilsGUITexture::DESIGN_SCREEN_HEIGHT_PIXELS, 640.0f);
    UtilsGUITexture::DESIGN_SCREEN_WIDTH_PIXELS = 480;
    // The new width must apply at once: 960 / 480 = 2 for the size and 1920 / 480 = 4 for the
    // ratio.
    EXPECT_FLOAT_EQ(UtilsGUITexture::getScaledWidth(960), 2.0f);
    EXPECT_FLOAT_EQ(UtilsGUITexture::getRatioOfX(), 4.0f);
    // EXPECT macros do not leave the test on failure, so a failed check above still reaches this
    // restore.
    UtilsGUITexture::DESIGN_SCREEN_WIDTH_PIXELS = saved;
}
