#pragma once
// The desktop platform: an SDL2 window with a GL 3.3 core context, the event
// pump that feeds eng::Input, and the real platform services.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Platform.h"

struct SDL_Window;
union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace eng {

class Engine;
class Log;

struct DesktopOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool touch = false;   // phone mode: the mouse is touch 0
    bool vsync = true;
    bool hidden = false;  // tests and benchmarks
    std::string title = "Hauler";
};

class DesktopPlatform : public Platform {
public:
    DesktopPlatform();
    ~DesktopPlatform() override;

    // Opens the window and makes its GL context current. False with a
    // reason when SDL or the GL context cannot be had.
    bool open(const DesktopOptions& opt, std::string* error = nullptr);
    bool isOpen() const { return window_ != nullptr; }

    // Turns the queued SDL events into input for the next frame. While the
    // window is minimised it waits (the game pauses). False once the window
    // was closed or the game asked to quit.
    bool pumpEvents(Engine& e);
    // Unscaled time since the previous call. Time spent minimised (or any
    // stall longer than kMaxGap) counts as one nominal frame.
    double frameTime();
    void swapBuffers();
    void toggleFullscreen();

    bool touchMode() const { return touch_ || touchRequested_; }
    SDL_Window* window() const { return window_; }

    // Test seams: a fake clock, the program links are handed to, waiting for
    // the link openers that were started, feeding one event.
    void setClock(std::function<double()> clock);
    void setLinkCommand(std::string program) { linkCommand_ = std::move(program); }
    void waitForChildren();
    void handleEvent(Engine& e, const SDL_Event& ev);
    // Lines written before there was a log (the window may open while the
    // engine is busy on another thread) are handed to it here.
    void setLog(Log* log);

    static constexpr double kNominalFrame = 1.0 / 60.0;
    static constexpr double kMaxGap = 1.0;

protected:
    void doOrientation(Orientation) override {}  // a desktop window keeps its shape
    void doSleepTimeout(int seconds) override;
    void doVibrate() override;
    void doOpenLink(const std::string& url) override;
    void doQuit() override;

private:
    void updateScreenSize();
    void updateGamepadAxes(Engine& e);
    Vec2 pointerFromWindow(int x, int y) const;
    int allocTouchId();
    void reapChildren(bool block);
    void info(const std::string& text);

    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    bool ownsSdl_ = false;
    bool touch_ = false;
    bool touchRequested_ = false;
    bool closed_ = false;
    bool minimised_ = false;
    bool resumed_ = true;  // the first frame is nominal
    double lastTime_ = 0;
    std::function<double()> clock_;
    std::string linkCommand_ = "xdg-open";
    std::vector<int> children_;
    Log* log_ = nullptr;
    std::vector<std::string> unlogged_;

    struct Finger { long long sdlId; int id; Vec2 pos; };
    std::vector<Finger> fingers_;
    bool mouseTouchHeld_ = false;

    std::vector<SDL_GameController*> pads_;
    float stickX_ = 0, stickY_ = 0, triggerL_ = 0, triggerR_ = 0;
};

// Lets Mesa's drivers shade vertices and bin triangles on a thread of their
// own, so the main thread only queues the frame's GL calls (a value the player
// set is kept; other drivers ignore it). Call it before starting any thread:
// the environment is not safe to change while another thread reads it. Opening
// a window or an offscreen context calls it too, for tools that open one first.
void preferGlDriverThread();

// Maps an SDL keycode to the engine's key code (-1 when it has none).
int keyCodeFromSdl(int sdlKeycode);

// A GL 3.3 core context without a visible window (SDL's offscreen video
// driver when SDL_VIDEODRIVER is unset): headless screenshots and tests.
// Stays current until destroyOffscreenContext.
bool createOffscreenContext(int width, int height, std::string* error = nullptr);
void destroyOffscreenContext();

}  // namespace eng
