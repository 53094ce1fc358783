// The desktop platform without a window: SDL events into the engine's input,
// the frame clock around a minimised window, and links handed to an opener.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>

#include "support/HeadlessFixture.h"
#include "engine/core/Components.h"
#include "engine/platform/DesktopPlatform.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Feeds hand-made SDL events to a DesktopPlatform and reads the result back through the engine's
// input. Desk builds the pair: the engine owns the platform, and p is a plain pointer for reaching
// its desktop-only calls. Events go through send to handleEvent, and frame() then begins an input
// frame, after which the tests query keys, pointers and touches. The clock and the link opener are
// replaced by test doubles, and only the resize test opens a window, a hidden one.
struct Desk {
    DesktopPlatform* p = nullptr;
    std::unique_ptr<Engine> e;
    explicit Desk(bool touch = false) {
        auto plat = std::make_unique<DesktopPlatform>();
        // Taken before the move empties plat. It stays valid as long as the engine lives.
        p = plat.get();
        e = std::make_unique<Engine>(std::move(plat));
        e->input().setTouchMode(touch);
        // The log belongs to the engine, so it can be handed over only once the engine exists.
        p->setLog(&e->log());
    }
    void send(const SDL_Event& ev) { p->handleEvent(*e, ev); }
    void key(SDL_Keycode k, bool down) {
        SDL_Event ev{};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.keysym.sym = k;
        send(ev);
    }
    void mouseButton(int x, int y, bool down) {
        SDL_Event ev{};
        ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = x;
        ev.button.y = y;
        send(ev);
    }
    // SDL gives finger positions as fractions of the window from 0 to 1, unlike the pixels of
    // mouseButton.
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event ev{};
        ev.type = type;
        ev.tfinger.fingerId = id;
        ev.tfinger.x = x;
        ev.tfinger.y = y;
        send(ev);
    }
    void window(Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        send(ev);
    }
    void frame() { e->input().beginFrame(1.f / 60); }
};

}  // namespace

TEST(DesktopPlatform, KeyCodesFromSdl) {
    // Both Escape and the Back key give key::Escape, and a key without a mapping gives -1.
    const std::pair<SDL_Keycode, int> cases[] = {
        {SDLK_a, 'a'},         {SDLK_z, 'z'},          {SDLK_0, '0'},          {SDLK_SPACE, key::Space},
        {SDLK_RETURN, key::Return}, {SDLK_ESCAPE, key::Escape}, {SDLK_AC_BACK, key::Escape},
        {SDLK_UP, key::Up},    {SDLK_LEFT, key::Left}, {SDLK_F1, key::F1},     {SDLK_F11, key::F11},
        {SDLK_LSHIFT, key::LeftShift}, {SDLK_MUTE, -1},
    };
    for (auto [sdl, code] : cases) EXPECT_EQ(keyCodeFromSdl(sdl), code) << SDL_GetKeyName(sdl);
}

TEST(DesktopPlatform, KeysAndMouseBecomeInput) {
    Desk d;
    d.key(SDLK_h, true);
    // 20 pixels below the top of a 720 pixel high screen is 720 - 20 = 700 from the bottom.
    d.mouseButton(100, 20, true);
    d.frame();
    EXPECT_TRUE(d.e->input().getKeyDown("h"));
    EXPECT_TRUE(d.e->input().getMouseButtonDown(0));
    // Window y runs down; pointer coordinates have their origin bottom-left.
    EXPECT_EQ(d.e->input().mousePosition(), Vec2(100, 700));
    d.key(SDLK_h, false);
    d.frame();
    EXPECT_TRUE(d.e->input().getKeyUp("h"));
}

TEST(DesktopPlatform, FingersAndTheTouchModeMouse) {
    Desk d(true);
    d.mouseButton(640, 360, true);           // the mouse is touch 0
    d.finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f);  // a real finger takes the next id
    d.frame();
    ASSERT_EQ(d.e->input().touchCount(), 2);
    EXPECT_EQ(d.e->input().touch(0)->fingerId, 0);
    EXPECT_EQ(d.e->input().touch(0)->position, Vec2(640, 360));
    EXPECT_EQ(d.e->input().touch(1)->fingerId, 1);
    // x is 0.25 x 1280 = 320, and y is flipped: (1 - 0.75) x 720 = 180.
    EXPECT_EQ(d.e->input().touch(1)->position, Vec2(320, 180));
    EXPECT_TRUE(d.e->input().getMouseButtonDown(0));  // touch 0 is the primary pointer
    d.finger(SDL_FINGERUP, 77, 0.25f, 0.75f);
    d.mouseButton(640, 360, false);
    d.frame();
    // A lifted touch stays in the list for the frame in which it ends, so game code can see the
    // Ended phase.
    EXPECT_EQ(d.e->input().touch(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(d.e->input().touch(1)->phase, TouchPhase::Ended);
    EXPECT_TRUE(d.e->input().getMouseButtonUp(0));
}

TEST(DesktopPlatform, GamepadDrivesTheAxesAndKeys) {
    Desk d;
    SDL_Event ev{};
    ev.type = SDL_CONTROLLERAXISMOTION;
    ev.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // The highest value of SDL's signed 16-bit axis, which must come out as exactly 1.
    ev.caxis.value = 32767;
    d.send(ev);
    // The event is reused with its value still at full, so the right trigger is pressed all the
    // way and drives Vertical.
    ev.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    d.send(ev);
    // SDL_Event is a union, so it is cleared before another member is filled in; the axis data
    // would otherwise show through.
    ev = SDL_Event{};
    ev.type = SDL_CONTROLLERBUTTONDOWN;
    ev.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    d.send(ev);
    d.frame();
    EXPECT_FLOAT_EQ(d.e->input().getAxisRaw("Horizontal"), 1);
    EXPECT_FLOAT_EQ(d.e->input().getAxisRaw("Vertical"), 1);
    EXPECT_TRUE(d.e->input().getKeyDown("space"));  // brake
}

TEST(DesktopPlatform, FrameTimeSkipsTheTimeSpentMinimised) {
    Desk d;
    double now = 100;
    // The lambda reads now by reference, so the test moves time forward by changing the variable,
    // without sleeping.
    d.p->setClock([&] { return now; });
    EXPECT_DOUBLE_EQ(d.p->frameTime(), DesktopPlatform::kNominalFrame);  // the first frame
    now += 0.02;
    EXPECT_NEAR(d.p->frameTime(), 0.02, 1e-9);
    d.window(SDL_WINDOWEVENT_MINIMIZED);
    now += 0.5;  // shorter than any stall limit, but spent minimised
    d.window(SDL_WINDOWEVENT_RESTORED);
    EXPECT_DOUBLE_EQ(d.p->frameTime(), DesktopPlatform::kNominalFrame);
    now += 0.03;
    // Counted from the call just before, so the time spent minimised is dropped for good and not
    // added later.
    EXPECT_NEAR(d.p->frameTime(), 0.03, 1e-9);
    now += 30;  // a stall (debugger, suspended machine)
    EXPECT_DOUBLE_EQ(d.p->frameTime(), DesktopPlatform::kNominalFrame);
}

TEST(DesktopPlatform, LinksGoToTheOpenerAsOneArgument) {
    Desk d;
    const fs::path dir = testing_support::tempDir("links");
    const fs::path script = dir / "opener.sh", out = dir / "args.txt", pwned = dir / "pwned";
    {
        // The inner scope closes the file before it is run, so the script is complete on disk and
        // no longer open for writing.
        std::ofstream f(script);
        // The script ends each argument with a bar. A link passed whole leaves one bar at the end;
        // one split at its space would leave two.
        f << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << out.string() << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    d.p->setLinkCommand(script.string());
    // The space, semicolon, ampersand and $() all mean something to a shell. If one parsed the
    // link, touch would create the file checked at the end.
    const std::string tricky = "https://example.com/a b;touch " + pwned.string() + "&$(id)";
    EXPECT_TRUE(d.p->openLink(tricky));
    EXPECT_FALSE(d.p->openLink("file:///etc/passwd"));
    // The opener runs as a separate process, so its output is complete only after this wait.
    d.p->waitForChildren();
    EXPECT_EQ(testing_support::readText(out.string()), tricky + "|");
    EXPECT_FALSE(fs::exists(pwned));
}

// A resized window is the new screen: the platform's size follows it.
TEST(DesktopPlatform, ResizedWindowIsTheNewScreenSize) {
    // The final 0 keeps a driver already chosen in the environment. It has to be set before open,
    // because SDL reads it when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Desk d;
    DesktopOptions o;
    o.hidden = true;
    o.vsync = false;
    std::string err;
    ASSERT_TRUE(d.p->open(o, &err)) << err;
    EXPECT_EQ(d.e->platform().screenWidth(), 1280);
    EXPECT_EQ(d.e->platform().screenHeight(), 720);
    SDL_SetWindowSize(d.p->window(), 800, 600);
    // Handles the events waiting after the resize; the new size is checked only after this call.
    EXPECT_TRUE(d.p->pumpEvents(*d.e));
    EXPECT_EQ(d.e->platform().screenWidth(), 800);
    EXPECT_EQ(d.e->platform().screenHeight(), 600);
    EXPECT_EQ(Screen::width(), 800);
}
