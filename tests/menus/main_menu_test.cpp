// Splash, main menu, mode selection and the showcase truck on the real scenes.
#include <gtest/gtest.h>

#include "menus/MainMenuScript.h"
#include "menus/TruckMainMenu.h"
#include "tests/menus/MenuFixture.h"

using menutest::MenuRun;

// The waits of 2.45 and then 0.1 seconds bracket the change, so an early switch fails as well as a
// late one.
TEST(Splash, OpensTheMainMenuAfterTwoAndAHalfSeconds) {
    MenuRun m;
    m.open("Splash");
    m.seconds(2.45);
    EXPECT_EQ(m.e().sceneName(), "Splash");
    m.seconds(0.1);
    EXPECT_EQ(m.e().sceneName(), "Main Menu");
}

// The scene is opened twice in one engine. The volume set on the platform in between survives the
// reload, and the menu has to pick its button from that value, not from a default.
TEST(MainMenu, SetUpKeepsTheScreenOnAndFollowsTheVolume) {
    MenuRun m;
    m.open("Main Menu");
    // The exact count also catches a set-up that asks more than once.
    EXPECT_EQ(m.platformCalls("setSleepTimeout", "-1"), 1);
    EXPECT_TRUE(m.active("Menu/Sound On"));
    EXPECT_FALSE(m.active("Menu/Sound Off"));

    // A muted game comes back to the menu with the muted button.
    m.e().platform().setListenerVolume(0);
    m.open("Main Menu");
    EXPECT_FALSE(m.active("Menu/Sound On"));
    EXPECT_TRUE(m.active("Menu/Sound Off"));
}

TEST(MainMenu, SoundButtonTogglesTheListenerVolumeOnRelease) {
    MenuRun m;
    m.open("Main Menu");
    // One position serves for the whole test: the two sound buttons replace each other in the same
    // place, so a second click there hits the muted button.
    const eng::Vec2 sound = m.screenOf("Menu/Sound On");
    // Pressed on the button and released elsewhere: nothing.
    m.dragRelease(sound, {640, 600});
    // The volume is still full, so the press by itself has changed nothing.
    EXPECT_EQ(m.e().platform().listenerVolume(), 1.0f);

    m.clickAt(sound);
    EXPECT_EQ(m.e().platform().listenerVolume(), 0.0f);
    EXPECT_TRUE(m.active("Menu/Sound Off"));
    EXPECT_FALSE(m.active("Menu/Sound On"));
    m.clickAt(sound);
    EXPECT_EQ(m.e().platform().listenerVolume(), 1.0f);
    EXPECT_TRUE(m.active("Menu/Sound On"));
}

// The rate button is tried first because the play button leaves the scene.
TEST(MainMenu, PlayOpensTheGarageAndRateOpensTheStorePage) {
    MenuRun m;
    m.open("Main Menu");
    m.click("Menu/Rate Button");
    EXPECT_EQ(m.platformCalls("openLink", "market://details?id=com.hauler.trucks"), 1);
    m.click("Menu/Play Button");
    EXPECT_EQ(m.e().sceneName(), "Truck Selection");
}

// The dialog starts below the view at -6 and slides to 0. No sends it back without quitting, Yes
// requests the quit.
TEST(MainMenu, BackKeyAsksForAnInterstitialEveryHeldFrameAndSlidesTheExitDialogIn) {
    MenuRun m;
    m.open("Main Menu");
    EXPECT_FLOAT_EQ(m.object("Menu Screen/Exit Dialog")->transform()->position().y, -6.0f);
    // The key is down for three frames and up in a fourth, so three log lines show that held
    // frames count and the release does not.
    m.key(eng::key::Escape, 3);
    EXPECT_EQ(m.countLog("showInterstitialAD:2"), 3);
    m.seconds(1.1);
    EXPECT_NEAR(m.object("Menu Screen/Exit Dialog")->transform()->position().y, 0.0f, 1e-4);

    m.click("Menu Screen/Exit Dialog/No Button");
    m.seconds(1.1);
    EXPECT_NEAR(m.object("Menu Screen/Exit Dialog")->transform()->position().y, -6.0f, 1e-4);
    EXPECT_FALSE(m.e().quitRequested());

    // The dialog was put away, so it is called up again and given time to arrive. The click
    // position is taken from where the button is at that moment.
    m.key(eng::key::Escape);
    m.seconds(1.1);
    m.click("Menu Screen/Exit Dialog/Yes Button");
    EXPECT_TRUE(m.e().quitRequested());
}

// The stored 7 differs from both values the buttons write, 1 for career and 0 for free mode, so
// the back button's row can show that it leaves the level alone.
TEST(ModeSelection, ButtonsStoreTheLevelAndOpenTheGarage) {
    struct Case { const char* button; int level; const char* scene; };
    for (const Case& c : {Case{"Menu/Career Button", 1, "Truck Selection"},
                          Case{"Menu/Free Mode Button", 0, "Truck Selection"},
                          Case{"Menu/Back Button", 7, "Main Menu"}}) {
        MenuRun m({.prefInts = {{"Level", 7}}});
        m.open("Mode Selection");
        m.click(c.button);
        EXPECT_EQ(m.pref("Level"), c.level) << c.button;
        EXPECT_EQ(m.e().sceneName(), c.scene) << c.button;
    }
    MenuRun m;
    m.open("Mode Selection");
    m.key(eng::key::Escape);
    EXPECT_EQ(m.e().sceneName(), "Main Menu");
}

namespace {
// The truck's box reaches 2 units ahead of its centre and the mark's box starts at z 29, so they
// meet with the truck near 27, after about 2.7 seconds at 10 units a second.
const char* kShowcase = R"({"objects": [
  {"name": "Truck", "position": [0, 0, 0], "components": [
     {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
     {"type": "BoxCollider", "size": [2, 2, 4]},
     {"type": "TruckMainMenu", "target": "mark"}]},
  {"name": "Mark", "id": "mark", "position": [0, 0, 30],
   "components": [{"type": "BoxCollider", "size": [4, 4, 2], "isTrigger": true}]}
]})";
}

TEST(TruckMainMenu, DrivesTenUnitsASecondUntilItMeetsItsMark) {
    // Stored as 0 so that the change to 1 on stopping can be told from a value that was there all
    // along.
    MenuRun m({.prefInts = {{"pausetouch", 0}}});
    m.run().load(kShowcase);
    m.step();
    // Taken after the first frame, so any movement during start-up stays out of the measured
    // second.
    const float z0 = m.object("Truck")->transform()->position().z;
    m.seconds(1.0);
    EXPECT_NEAR(m.object("Truck")->transform()->position().z - z0, 10.0f, 0.3f);
    EXPECT_EQ(m.pref("pausetouch"), 0);
    // Together with the second above this makes four seconds, well past the expected meeting.
    m.seconds(3.0);
    auto* t = m.component<TruckMainMenu>("Truck");
    EXPECT_FALSE(t->flag);
    EXPECT_EQ(m.pref("pausetouch"), 1);
    const float stopped = m.object("Truck")->transform()->position().z;
    EXPECT_LT(stopped, 30.0f);
    m.seconds(1.0);
    // Compared exactly, since a stopped truck must not creep at all.
    EXPECT_EQ(m.object("Truck")->transform()->position().z, stopped);
}

// With no target and no collider there is nothing to meet, so the flag stays set and two seconds
// give about 20 units.
TEST(TruckMainMenu, NeverStopsWithoutItsMark) {
    MenuRun m;
    m.run().load(R"({"objects": [{"name": "Truck", "components": [{"type": "TruckMainMenu"}]}]})");
    m.seconds(2.0);
    EXPECT_TRUE(m.component<TruckMainMenu>("Truck")->flag);
    EXPECT_NEAR(m.object("Truck")->transform()->position().z, 20.0f, 0.5f);
}

// The window is resized after the scene has opened, so the overlay has to adapt while running and
// cannot rely on its width at load.
TEST(MainMenu, TheDarkOverlayCoversTheWholeWidthAfterTheWindowChangesShape) {
    // A window opened at 16:9 and then stretched (1600 x 720, 2340 x 1080) or
    // squared (1024 x 768): the veil and the top shade still reach both edges.
    struct Size { int w, h; };
    // The last size equals the fixture's default window and covers the case where the shape does
    // not change.
    for (const Size s : {Size{1600, 720}, Size{2340, 1080}, Size{1024, 768}, Size{1280, 720}}) {
        MenuRun m;
        m.open("Main Menu");
        m.e().platform().setScreenSize(s.w, s.h);
        // Two frames give the overlay time to follow the new size before it is measured.
        m.step(2);
        eng::Camera* cam = m.e().mainCamera();
        ASSERT_NE(cam, nullptr);
        for (const char* path : {"Menu Screen/Veil", "Menu Screen/Top Shade"}) {
            eng::GameObject* o = m.object(path);
            ASSERT_NE(o, nullptr) << path;
            // Half the drawn width in world units, parents' scaling included; both edges are then
            // projected through the camera.
            const float half = o->getComponent<eng::SpriteRenderer>()->size().x * o->transform()->lossyScale().x / 2;
            const eng::Vec3 c = o->transform()->position();
            const float left = cam->worldToScreenPoint({c.x - half, c.y, c.z}).x;
            const float right = cam->worldToScreenPoint({c.x + half, c.y, c.z}).x;
            // The overlay may reach past the window on either side, but a gap at an edge fails.
            EXPECT_LE(left, 0.f) << path << " " << s.w << "x" << s.h;
            EXPECT_GE(right, (float)s.w) << path << " " << s.w << "x" << s.h;
        }
    }
}
