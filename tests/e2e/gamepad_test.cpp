// A gamepad through the real desktop platform: SDL's virtual joystick is
// plugged in, its sticks, triggers and buttons go through SDL's event queue
// and the platform's event pump into the game.
#include <gtest/gtest.h>

#include <map>

#include "Bootstrap.h"
#include "e2e/level_autodriver.h"
#include "engine/core/Engine.h"
#include "engine/platform/DesktopPlatform.h"
#include "menus/MenuFocus.h"
#include "support/HeadlessFixture.h"
#include "support/VirtualPad.h"

using namespace eng;
using testing_support::VirtualPad;

namespace {

// The game in a hidden desktop window, set up as the headless runner is.
struct PadGame {
    DesktopPlatform* desk = nullptr;
    std::unique_ptr<Engine> e;
    VirtualPad pad;
    explicit PadGame(std::vector<std::pair<std::string, int>> prefs = {},
                     std::vector<std::pair<std::string, std::string>> settings = {}) {
        auto plat = std::make_unique<DesktopPlatform>();
        desk = plat.get();
        e = std::make_unique<Engine>(std::move(plat));
        // A hidden test window never has the focus; SDL would ignore the pad.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        DesktopOptions o;
        o.hidden = true;
        o.vsync = false;
        std::string err;
        if (!desk->open(o, &err)) ADD_FAILURE() << "window: " << err;
        RunOptions run;
        run.assets = HAULER_TEST_ASSETS;
        run.echoLog = false;
        run.prefInts = std::move(prefs);
        run.settings = std::move(settings);
        if (!bootstrap(*e, run, err)) ADD_FAILURE() << "bootstrap: " << err;
        desk->setLog(&e->log());
        if (!pad.plug()) ADD_FAILURE() << "virtual pad: " << SDL_GetError();
        desk->pumpEvents(*e);  // the pad's arrival; no frame runs before the scene
    }
    void frame() {
        desk->pumpEvents(*e);
        e->frame(1.0 / 60);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void tap(SDL_GameControllerButton b) {
        pad.button(b, true);
        frame();
        pad.button(b, false);
        frame();
    }
    std::string focused() {
        for (auto& o : e->objects())
            if (auto* f = o->getComponent<MenuFocus>(); f && o->activeInHierarchy()) return f->focused;
        return "<no focus>";
    }
};

TEST(Gamepad, DrivesLevel1ToTheFinish) {
    // The line-following driver decides when to steer, throttle and brake;
    // the pad performs those decisions with full stick and trigger travel.
    level_e2e::DriveOptions o;
    o.level = 1;
    o.truck = 2;
    level_e2e::DriveResult plan = level_e2e::drive(o);
    ASSERT_EQ(plan.outcome, "LevelComplete");

    PadGame g({{"Level", 1}, {"Truck", 2}});
    ASSERT_TRUE(g.e->loadSceneNow("Level1"));
    std::map<std::string, bool> held;
    size_t next = 0;
    for (long long f = 1; f <= plan.endFrame + 3; ++f) {
        for (; next < plan.script.size() && plan.script[next]["frame"].get<long long>() <= f; ++next)
            held[plan.script[next]["key"].get<std::string>()] = plan.script[next]["down"].get<bool>();
        g.pad.steer(int(held["right"]) - int(held["left"]));
        g.pad.throttle(held["up"]);
        g.pad.reverse(held["down"]);
        g.pad.button(SDL_CONTROLLER_BUTTON_A, held["space"]);
        g.frame();
        ASSERT_FALSE(g.e->input().getKey(key::Up)) << "only the pad drives";
    }
    EXPECT_EQ(g.e->prefs().getString("GameOver"), "LevelComplete");
    EXPECT_EQ(g.e->sceneName(), "Game Over");
}

TEST(Gamepad, WalksTheMenusWithTheDpadAndA) {
    PadGame g({}, {{"ads.desktop", "0"}});  // no test ad over the garage
    ASSERT_TRUE(g.e->loadSceneNow("Main Menu"));
    g.frames(30);
    EXPECT_EQ(g.focused(), "");  // no frame until the pad is used
    struct Step {
        SDL_GameControllerButton button;
        const char* focus;
    };
    const Step steps[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Play Button"},  // the first press shows the frame
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Rate Button"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "Play Button"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "Sound On"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "Sound On"},  // nothing above: it stays
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Play Button"},
    };
    for (const Step& s : steps) {
        g.tap(s.button);
        EXPECT_EQ(g.focused(), s.focus);
    }
    g.tap(SDL_CONTROLLER_BUTTON_A);
    g.frames(5);
    EXPECT_EQ(g.e->sceneName(), "Truck Selection");
    // B is back: from the garage to the main menu.
    g.frames(60);
    g.tap(SDL_CONTROLLER_BUTTON_B);
    g.frames(5);
    EXPECT_EQ(g.e->sceneName(), "Main Menu");
}

TEST(Gamepad, HotPlugDuringARunKeepsTheKeyboard) {
    PadGame g({{"Level", 1}, {"Truck", 2}});
    ASSERT_TRUE(g.e->loadSceneNow("Level1"));
    g.frames(10);
    g.pad.steer(1);
    g.frames(2);
    EXPECT_FLOAT_EQ(g.e->input().getAxisRaw("Horizontal"), 1);
    // The keyboard holds the throttle while the pad is pulled and plugged back.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_UP;
    SDL_PushEvent(&key);
    g.frame();
    for (int round = 0; round < 3; ++round) {
        g.pad.unplug();
        g.frames(2);
        EXPECT_FLOAT_EQ(g.e->input().getAxisRaw("Horizontal"), 0) << "a pulled pad lets go of the wheel";
        EXPECT_TRUE(g.e->input().getKey(key::Up));
        EXPECT_FLOAT_EQ(g.e->input().getAxisRaw("Vertical"), 1);
        ASSERT_TRUE(g.pad.plug()) << SDL_GetError();
        g.frames(2);
        g.pad.steer(-1);
        g.frames(2);
        EXPECT_FLOAT_EQ(g.e->input().getAxisRaw("Horizontal"), -1) << "the pad plugged back in steers";
        EXPECT_TRUE(g.e->input().getKey(key::Up));
    }
    EXPECT_EQ(g.e->sceneName(), "Level1");
}

}  // namespace
