// Both results layouts on their real scenes.
#include <gtest/gtest.h>

#include "engine/core/Components.h"
#include "menus/GameOverScript.h"
#include "tests/menus/MenuFixture.h"

using menutest::MenuRun;

namespace {
// Plays the results scene by writing the prefs a finished level would leave, opening "Game Over"
// and reading back prefs, object states, texts and log lines. The prefs must be in place before
// the scene opens, because the payout, the unlock and the choice of panel are checked straight
// after opening. The first group runs the scene's default layout; the second adds a setting that
// selects the canvas layout and reads its texts from a different component type. Delays are
// checked by advancing the engine clock to just before and just after the expected moment.
menutest::Options outcome(const std::string& result, int level, int unlocked, int total, int earning, int star = 0,
                          int rateUs = 0) {
    menutest::Options o;
    o.prefStrings = {{"GameOver", result}};
    o.prefInts = {{"Level", level}, {"UnlockedLevel", unlocked}, {"TotalEarning", total}, {"Earning", earning},
                  {"Time", 42}, {"star", star}, {"RateUs", rateUs}};
    return o;
}
std::string textOf(MenuRun& m, const std::string& path) {
    auto* t = m.component<eng::TextMesh>(path);
    return t ? t->text : "<none>";
}
}  // namespace

TEST(GameOverScript, OutcomesAddCashUnlockAndShowTheirPanel) {
    struct Case {
        const char* result; int level, unlocked; int wantUnlocked; const char* panel; bool next;
    };
    // The unlock moves only when the completed level is the highest unlocked one: 5 of 5 gives 6,
    // while replaying 5 with 9 unlocked leaves 9. Level 20 still raises the value to 21 but offers
    // no Next button. Earnings are paid for each outcome, crashes included.
    const Case cases[] = {
        {"LevelComplete", 5, 5, 6, "Complete", true},
        {"LevelComplete", 5, 9, 9, "Complete", true},   // an earlier level replayed
        {"LevelComplete", 20, 20, 21, "Complete", false},
        {"TimeUp", 5, 5, 5, "Time Up", false},
        {"Crash", 5, 5, 5, "Crash", false},
        {"LevelSkipped", 5, 6, 6, nullptr, false},
    };
    for (const Case& c : cases) {
        MenuRun m(outcome(c.result, c.level, c.unlocked, 500, 150));
        m.open("Game Over");
        SCOPED_TRACE(std::string(c.result) + " level " + std::to_string(c.level));
        EXPECT_EQ(m.pref("TotalEarning"), 650);
        EXPECT_EQ(m.pref("UnlockedLevel"), c.wantUnlocked);
        for (const char* p : {"Complete", "Time Up", "Crash"})
            EXPECT_EQ(m.active(std::string("Menu/Results/") + p), c.panel && std::string(c.panel) == p) << p;
        EXPECT_EQ(m.active("Menu/Next Button"), c.next);
        EXPECT_EQ(textOf(m, "Menu/Results/Level Value"), std::to_string(c.level));
        EXPECT_EQ(textOf(m, "Menu/Results/Time Left Value"), " 42 s");
        EXPECT_EQ(textOf(m, "Menu/Results/Earned Value"), " $ 150");
        EXPECT_EQ(textOf(m, "Menu/Results/Total Cash Value"), " $ 650");
    }
}

TEST(GameOverScript, StarsAppearOneAfterAnotherAndTheKeyIsConsumed) {
    MenuRun m(outcome("LevelComplete", 1, 1, 0, 150, 2));
    // A level can end in slow motion. The scene has to put the scale back to 1.
    m.e().setTimeScale(0.3f);
    m.open("Game Over");
    EXPECT_EQ(m.e().timeScale(), 1.0f);
    // The star count is overwritten with 122 as soon as it is read, and that value shows no stars
    // when the scene opens again, as a later test checks.
    EXPECT_EQ(m.pref("star"), 122);
    // The first star is due at 0.8 s: still hidden at 0.75, visible at 0.85. The second is due at
    // 1.5 and is checked at 1.55.
    m.seconds(0.75);
    EXPECT_FALSE(m.active("Menu/Results/Star 1"));
    m.seconds(0.1);
    EXPECT_TRUE(m.active("Menu/Results/Star 1"));
    EXPECT_FALSE(m.active("Menu/Results/Star 2"));
    m.seconds(0.7);
    EXPECT_TRUE(m.active("Menu/Results/Star 2"));
    m.seconds(1.0);
    // By now 2.55 s have passed, beyond the third star's 2.0 s, so its absence comes from the
    // count of two and not from the clock.
    EXPECT_FALSE(m.active("Menu/Results/Star 3"));
    EXPECT_EQ(m.countLog("2"), 1);
    // These counts need whole-line matching, since "starts1" also contains "starts".
    EXPECT_EQ(m.countLog("starts"), 1);
    EXPECT_EQ(m.countLog("starts1"), 1);
    EXPECT_EQ(m.countLog("starts2"), 0);
}

TEST(GameOverScript, ThreeStarsAtPointEightOnePointFiveAndTwoSeconds) {
    MenuRun m(outcome("LevelComplete", 1, 1, 0, 150, 3));
    m.open("Game Over");
    const double marks[] = {0.8, 1.5, 2.0};
    double t = m.e().time().time;
    for (int i = 0; i < 3; ++i) {
        const std::string star = "Menu/Results/Star " + std::to_string(i + 1);
        // Each step is worked out from the time really elapsed, so frame rounding does not add up
        // over the loop. For the second star about 0.85 s have gone by, so the step is 1.5 - 0.05
        // - 0.85 = 0.6, and the 0.1 s that follows crosses the mark.
        m.seconds(marks[i] - 0.05 - (m.e().time().time - t));
        EXPECT_FALSE(m.active(star)) << star;
        m.seconds(0.1);
        EXPECT_TRUE(m.active(star)) << star;
    }
}

TEST(GameOverScript, LeftOverStarValueShowsNoStars) {
    MenuRun m(outcome("LevelComplete", 1, 1, 0, 150, 122));
    m.open("Game Over");
    m.seconds(2.5);
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(m.active("Menu/Results/Star " + std::to_string(i)));
}

TEST(GameOverScript, ButtonsRestartGoOnOrReturn) {
    {
        MenuRun m(outcome("LevelComplete", 5, 5, 0, 150));
        m.open("Game Over");
        m.click("Menu/Next Button");
        // Next raises the stored level before loading, and the scene name is built from the new
        // value.
        EXPECT_EQ(m.pref("Level"), 6);
        EXPECT_TRUE(m.reached("Level6"));
    }
    {
        MenuRun m(outcome("Crash", 2, 5, 0, 0));
        m.open("Game Over");
        m.click("Menu/Restart Button");
        EXPECT_TRUE(m.reached("Level2"));
    }
    {
        MenuRun m(outcome("TimeUp", 2, 5, 0, 0));
        m.open("Game Over");
        m.click("Menu/Main Menu Button");
        EXPECT_EQ(m.e().sceneName(), "Main Menu");
    }
}

TEST(GameOverScript, RateUsSlidesInUntilAcceptedAndOpensTheStorePage) {
    MenuRun m(outcome("LevelComplete", 1, 1, 0, 150));
    m.open("Game Over");
    // The slide has to finish before the click, as the Yes button is only in place once the dialog
    // rests at y 0. Its hidden position is y -5.
    m.seconds(1.1);
    EXPECT_NEAR(m.object("Menu Screen/Rate Dialog")->transform()->position().y, 0.0f, 1e-4);
    m.click("Menu Screen/Rate Dialog/Yes Button");
    EXPECT_EQ(m.pref("RateUs"), 1);
    EXPECT_EQ(m.platformCalls("openLink", "market://details?id=com.hauler.trucks"), 1);
    m.seconds(1.1);
    EXPECT_NEAR(m.object("Menu Screen/Rate Dialog")->transform()->position().y, -5.0f, 1e-4);

    // With RateUs already 1 the dialog stays at its hidden position for the same length of time.
    MenuRun again(outcome("LevelComplete", 1, 1, 0, 150, 0, 1));
    again.open("Game Over");
    again.seconds(1.1);
    EXPECT_NEAR(again.object("Menu Screen/Rate Dialog")->transform()->position().y, -5.0f, 1e-4);
}

// ---- the canvas layout ----
namespace {
menutest::Options canvasOutcome(const std::string& result, int level, int unlocked) {
    auto o = outcome(result, level, unlocked, 500, 120);
    o.settings = {{"layout", "results-canvas"}};
    return o;
}
std::string uiText(MenuRun& m, const std::string& path) {
    auto* t = m.component<eng::UIText>(path);
    return t ? t->text : "<none>";
}
}  // namespace

TEST(GameOverController, SetUpAsksForTheOutcomesAdvertisement) {
    struct Case { const char* result; const char* line; int unlocked; };
    // A completed level asks with 5, a time-up or crash with 6, and a skipped level asks for
    // nothing. Only completion moves the unlock from 3 to 4.
    for (const Case& c : {Case{"LevelComplete", "showInterstitialAD:5", 4}, Case{"TimeUp", "showInterstitialAD:6", 3},
                          Case{"Crash", "showInterstitialAD:6", 3}, Case{"LevelSkipped", nullptr, 3}}) {
        MenuRun m(canvasOutcome(c.result, 3, 3));
        m.open("Game Over");
        SCOPED_TRACE(c.result);
        if (c.line) {
            EXPECT_EQ(m.countLog(c.line), 1);
        }
        // Adding both counts also catches a request of the wrong kind next to the right one, which
        // the check above would let through.
        EXPECT_EQ(m.countLog("showInterstitialAD:5") + m.countLog("showInterstitialAD:6"), c.line ? 1 : 0);
        EXPECT_EQ(m.pref("UnlockedLevel"), c.unlocked);
        EXPECT_EQ(m.pref("TotalEarning"), 620);
        EXPECT_EQ(uiText(m, "Canvas/Panel/Earning"), " $ 120");
        EXPECT_EQ(uiText(m, "Canvas/Panel/Time"), " 42 s");
    }
}

TEST(GameOverController, RestartAndNextWaitTwoSecondsBehindTheLoadingOverlay) {
    MenuRun m(canvasOutcome("LevelComplete", 3, 3));
    m.open("Game Over");
    // The handler is called by its name on the controller's object, so this test does not depend
    // on where the button is drawn.
    m.object("Game Over")->sendMessage("NextButton");
    EXPECT_EQ(m.pref("Level"), 4);
    EXPECT_TRUE(m.active("Canvas/Loading"));
    // The level number changes at once but the scene change waits 2 s: still here at 1.9, gone by
    // 2.1.
    m.seconds(1.9);
    EXPECT_EQ(m.e().sceneName(), "Game Over");
    m.seconds(0.2);
    EXPECT_TRUE(m.reached("Level4"));

    // On the last level Next does nothing: the level stays 20, no overlay appears and the scene
    // remains even after 2.5 s.
    MenuRun last(canvasOutcome("LevelComplete", 20, 20));
    last.open("Game Over");
    last.object("Game Over")->sendMessage("NextButton");
    last.seconds(2.5);
    EXPECT_EQ(last.pref("Level"), 20);
    EXPECT_FALSE(last.active("Canvas/Loading"));
    EXPECT_EQ(last.e().sceneName(), "Game Over");
    last.object("Game Over")->sendMessage("RatusButtonClick");
    EXPECT_EQ(last.pref("RateUs"), 1);
}
