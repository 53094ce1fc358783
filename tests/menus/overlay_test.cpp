// The overlay keeps to the screen: edge anchors and the shrink on narrow screens.
#include <gtest/gtest.h>

#include "menus/OverlayFit.h"
#include "tests/menus/MenuFixture.h"

using menutest::MenuRun;

// Tests the narrow-screen scale as plain arithmetic, then opens the real main menu at three sizes
// to see its edge buttons placed and clickable.
TEST(OverlayFit, ShrinksOnlyBelowTheDesignAspect) {
    struct Case { float w, h, k; };
    // The scale is the screen aspect over the design aspect, capped at 1: 1.333 / 1.778 gives
    // 0.75. Zero width gives 1.
    for (const Case c : {Case{1280, 720, 1}, Case{2400, 1080, 1}, Case{1024, 768, 0.75f}, Case{800, 480, 0.9375f},
                         Case{0, 720, 1}}) {
        EXPECT_FLOAT_EQ(OverlayFit::fitScale(c.w, c.h, 16.0f / 9.0f), c.k) << c.w << "x" << c.h;
    }
}

TEST(ScreenAnchor, EdgeButtonsKeepTheirDistanceFromTheEdge) {
    struct Case { int w, h; };
    for (const Case c : {Case{1280, 720}, Case{2400, 1080}, Case{1024, 768}}) {
        MenuRun m({.screenW = c.w, .screenH = c.h});
        m.open("Main Menu");
        // The half height is 3.6 units, so 1024x768 has a half width of 4.8 and Sound On sits at
        // -3.95.
        const float halfW = 3.6f * (float)c.w / (float)c.h;
        EXPECT_NEAR(m.object("Menu/Sound On")->transform()->position().x, -halfW + 0.85f, 1e-3) << c.w;
        EXPECT_NEAR(m.object("Menu/Rate Button")->transform()->position().x, halfW - 0.85f, 1e-3) << c.w;
        // Still a button where it is drawn.
        m.click("Menu/Sound On");
        EXPECT_EQ(m.e().platform().listenerVolume(), 0.0f) << c.w;
    }
}
