// Both level selection layouts on their real scenes.
#include <gtest/gtest.h>

#include "menus/LevelSelection.h"
#include "menus/LevelSelectionScript.h"
#include "tests/menus/MenuFixture.h"

using menutest::MenuRun;

namespace {
// The page follows from the number: 10 gives "Menu/Page 1/Level 10" and 11 gives "Menu/Page
// 2/Level 11".
std::string tile(int n) { return "Menu/Page " + std::to_string(n <= 10 ? 1 : 2) + "/Level " + std::to_string(n); }
// Asks whether the lock is active in the hierarchy, so a tile on a hidden page reads as unlocked.
// Show the tile's page before trusting a false result.
bool locked(MenuRun& m, int n) { return m.active(tile(n) + "/Lock"); }
// World height of the dialog: 0 when shown, -6 when put away in the tile layout and -5 in the
// strip layout. The path must exist, as the result is dereferenced unchecked.
float dialogY(MenuRun& m, const char* path = "Menu Screen/Lock Dialog") {
    return m.object(path)->transform()->position().y;
}
}  // namespace

// With nothing stored, opening the scene itself writes an UnlockedLevel of 1. The tap stores the
// level and shows the loading screen at once, while the scene change waits.
TEST(LevelSelection, FirstLaunchOpensOnlyLevelOneAndStartsItTwoSecondsAfterTheTap) {
    MenuRun m;
    m.open("Level Selection");
    EXPECT_EQ(m.pref("UnlockedLevel"), 1);
    EXPECT_EQ(m.countLog("showInterstitialAD:2"), 1);
    EXPECT_FALSE(m.active(tile(1) + "/Lock"));
    for (int n = 2; n <= 10; ++n) EXPECT_TRUE(locked(m, n)) << n;

    m.click(tile(1));
    EXPECT_EQ(m.pref("Level"), 1);
    EXPECT_EQ(m.countLog("Level Number 1 is Clicked "), 1);
    EXPECT_TRUE(m.active("Menu Screen/Loading"));
    // The two waits bracket the delay: at 1.9 seconds the menu must still be there, at 2.1 the
    // level must have been asked for.
    m.seconds(1.9);
    EXPECT_EQ(m.e().sceneName(), "Level Selection");
    m.seconds(0.2);
    EXPECT_TRUE(m.reached("Level1"));
}

// Level 4 is the highest open one, so tile 6 is refused twice, first on the tap and then through
// the start button.
TEST(LevelSelection, LockedTileSlidesTheLockDialogAndNextRemembersTheChoice) {
    MenuRun m({.prefInts = {{"UnlockedLevel", 4}}});
    m.open("Level Selection");
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(locked(m, n)) << n;
    EXPECT_TRUE(locked(m, 5));

    m.click(tile(6));
    // The choice is stored even though the tile is locked, which is why the start button below
    // brings the dialog back.
    EXPECT_EQ(m.pref("Level"), 6);
    EXPECT_FALSE(m.active("Menu Screen/Loading"));
    m.seconds(1.1);
    EXPECT_NEAR(dialogY(m), 0.0f, 1e-4);
    m.click("Menu Screen/Lock Dialog/OK Button");
    m.seconds(1.1);
    EXPECT_NEAR(dialogY(m), -6.0f, 1e-4);
    m.click("Menu/Start Button");
    m.seconds(1.1);
    EXPECT_NEAR(dialogY(m), 0.0f, 1e-4);
    EXPECT_EQ(m.e().sceneName(), "Level Selection");
}

// The stored 9 is left from earlier play and is not a choice made on this screen, so it is
// overwritten with 1. Unlike a tile tap, this start has no delay.
TEST(LevelSelection, NextWithoutATapStartsLevelOneAtOnce) {
    MenuRun m({.prefInts = {{"UnlockedLevel", 3}, {"Level", 9}}});
    m.open("Level Selection");
    m.click("Menu/Start Button");
    EXPECT_EQ(m.pref("Level"), 1);
    EXPECT_TRUE(m.reached("Level1"));
}

TEST(LevelSelection, ArrowsSwitchPagesAndShowOnlyTheOtherArrow) {
    MenuRun m({.prefInts = {{"UnlockedLevel", 21}}});
    m.open("Level Selection");
    EXPECT_TRUE(m.active("Menu/Page 1"));
    EXPECT_FALSE(m.active("Menu/Page 2"));
    EXPECT_FALSE(m.active("Menu/Left Button"));
    m.click("Menu/Right Button");
    m.step();
    // Page 2 has to be showing before its locks are read below, because on a hidden page they
    // would read as open whatever their state.
    EXPECT_TRUE(m.active("Menu/Page 2"));
    EXPECT_FALSE(m.active("Menu/Page 1"));
    EXPECT_TRUE(m.active("Menu/Left Button"));
    EXPECT_FALSE(m.active("Menu/Right Button"));
    // 21 after the last level opens every tile and nothing more.
    for (int n = 11; n <= 20; ++n) EXPECT_FALSE(locked(m, n)) << n;
    m.click("Menu/Left Button");
    m.step();
    EXPECT_TRUE(m.active("Menu/Page 1"));
}

TEST(LevelSelection, ATilePressedAndReleasedElsewhereDoesNothing) {
    MenuRun m;
    m.open("Level Selection");
    // The release point is near the top edge of the 720 pixel high window, away from the tile. The
    // press alone must not count as a click.
    m.dragRelease(m.screenOf(tile(1)), {640, 700});
    EXPECT_EQ(m.countLog("Level Number 1 is Clicked "), 0);
    EXPECT_FALSE(m.active("Menu Screen/Loading"));
}

TEST(LevelSelection, BackReturnsToTheGarage) {
    MenuRun m;
    m.open("Level Selection");
    m.click("Menu/Back Button");
    EXPECT_EQ(m.e().sceneName(), "Truck Selection");
}

// ---- the strip layout ----
namespace {
// Options for the strip layout with the given progress; the remaining fields keep their defaults.
menutest::Options strip(int unlocked) {
    return {.settings = {{"layout", "level-strip"}}, .prefInts = {{"UnlockedLevel", unlocked}}};
}
// Gives null when the picture or its renderer is missing, so check the first result before reading
// a path from it.
const eng::Texture* spriteOf(MenuRun& m, int level) {
    auto* sr = m.component<eng::SpriteRenderer>("Menu/Level Strip/Level " + std::to_string(level));
    return sr ? sr->sprite.get() : nullptr;
}
float stripX(MenuRun& m) { return m.object("Menu/Level Strip")->transform()->position().x; }
}  // namespace

// Follows one selection through the strip: the button stores the level at once, the strip then
// scrolls for about a second, and the drive button starts the level.
TEST(LevelSelectionScript, NumberedButtonScrollsTheStripAndSelectsTheLevel) {
    MenuRun m(strip(5));
    m.open("Level Selection");
    EXPECT_EQ(m.pref("Level"), 1);
    EXPECT_EQ(m.countLog("showInterstitialAD:2"), 0);
    m.click("Menu/Level Buttons/Button 3");
    EXPECT_EQ(m.pref("Level"), 3);
    EXPECT_EQ(m.countLog("Level Number 3 is Clicked "), 1);
    m.seconds(1.1);
    // Scrolled by two picture steps: picture 3 is in the middle.
    auto* script = m.component<LevelSelectionScript>("Level Selection");
    ASSERT_NE(script, nullptr);
    // Picture 1 is centred at strip position 0, so picture n needs n - 1 steps to the left: two
    // for picture 3.
    EXPECT_NEAR(stripX(m), -2 * script->pictureStep, 1e-4);
    EXPECT_NEAR(m.object("Menu/Level Strip/Level 3")->transform()->position().x, 0.0f, 1e-4);
    ASSERT_NE(spriteOf(m, 3), nullptr);
    // The selected picture uses the plain number, the others put a 0 in front. It is a fixed
    // prefix and not padding to two digits, hence 012 for level 12.
    EXPECT_EQ(spriteOf(m, 3)->path, "2D/LevelSelection/Levels/3");
    EXPECT_EQ(spriteOf(m, 2)->path, "2D/LevelSelection/Levels/02");
    EXPECT_EQ(spriteOf(m, 12)->path, "2D/LevelSelection/Levels/012");

    m.click("Menu/Drive Button");
    EXPECT_TRUE(m.reached("Level3"));
}

// Selecting and starting are separate here: a locked picture is stored and enlarged to 1.2, and
// the lock is looked at when the drive button is pressed.
TEST(LevelSelectionScript, APictureTapSelectsEvenWhenLockedAndDriveThenShowsTheLock) {
    MenuRun m(strip(1));
    m.open("Level Selection");
    m.click("Menu/Level Strip/Level 2");
    EXPECT_EQ(m.pref("Level"), 2);
    EXPECT_FLOAT_EQ(m.object("Menu/Level Strip/Level 2")->transform()->localScale().x, 1.2f);
    m.click("Menu/Drive Button");
    m.seconds(1.1);
    EXPECT_NEAR(dialogY(m), 0.0f, 1e-4);
    EXPECT_EQ(m.e().sceneName(), "Level Selection");
    m.click("Menu Screen/Lock Dialog/OK Button");
    m.seconds(1.1);
    EXPECT_NEAR(dialogY(m), -5.0f, 1e-4);
}

// The strip is placed beyond each end in turn, 9 past the right bound of 0 and 7 past the left
// bound of -57, and must return without any input.
TEST(LevelSelectionScript, TheStripSpringsBackInsideItsBounds) {
    struct Case { float start, home; };
    for (const Case c : {Case{9.0f, 0.0f}, Case{-64.0f, -57.0f}}) {
        MenuRun m(strip(1));
        m.open("Level Selection");
        auto* t = m.object("Menu/Level Strip")->transform();
        // Just x is changed, so the strip stays at its height and depth.
        t->setPosition({c.start, t->position().y, t->position().z});
        m.seconds(1.5);
        EXPECT_NEAR(stripX(m), c.home, 1e-3) << c.start;
    }
}

TEST(LevelSelectionScript, DraggingInsideTheBandMovesTheStrip) {
    MenuRun m({.settings = {{"layout", "level-strip"}}, .touch = true});
    m.open("Level Selection");
    auto& in = m.e().input();
    // The band runs from 18.75 % to 68.75 % of the height, counted from the top.
    in.injectTouch(0, eng::TouchPhase::Began, {640, 400});
    m.step();
    // Ten pixels to the left move the strip by 0.1, which is 0.01 units a pixel. In a 720 pixel
    // high window the band spans 135 to 495 pixels from the top, so 400 is inside and 700 outside,
    // counted from either edge.
    in.injectTouch(0, eng::TouchPhase::Moved, {630, 400});
    m.step();
    EXPECT_NEAR(stripX(m), -0.1f, 1e-4);
    // Outside the band nothing moves.
    in.injectTouch(0, eng::TouchPhase::Moved, {620, 700});
    m.step();
    EXPECT_NEAR(stripX(m), -0.1f, 1e-4);
    // Lifting the finger ends the drag that began above.
    in.injectTouch(0, eng::TouchPhase::Ended, {620, 700});
    m.step();
}

TEST(LevelSelectionScript, BackKeyReturnsToTheGarage) {
    MenuRun m(strip(1));
    m.open("Level Selection");
    m.key(eng::key::Escape);
    EXPECT_EQ(m.e().sceneName(), "Truck Selection");
}
