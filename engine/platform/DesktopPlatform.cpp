/*
 * Runs the game in an SDL2 window with an OpenGL context and turns SDL events into the engine's
 * input. open() must succeed before anything can be drawn; after that pumpEvents() drains the
 * event queue through handleEvent(), frameTime() measures the step and swapBuffers() shows the
 * result. Handlers don't stop or time the game directly: they set flags such as closed_,
 * minimised_ and resumed_, which pumpEvents() and frameTime() read later. Key, pad and pointer
 * helpers translate SDL's codes and top-left coordinates into the engine's own. A separate pair of
 * functions keeps one hidden window and context for drawing without a visible window.
 */
#include "engine/platform/DesktopPlatform.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Engine.h"

// POSIX leaves this declaration to the program; doOpenLink passes it on so the link opener
// inherits our environment.
extern char** environ;

namespace eng {

namespace {

// These apply to windows and contexts created afterwards, so both creation paths call this before
// SDL_CreateWindow. The depth and stencil sizes are minimums; the driver may give more.
bool setGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    return true;
}

// Sticks rest a little off centre; below this they read as zero.
constexpr float kDeadZone = 0.15f;

// Maps a raw stick or trigger reading to -1..1 with the dead zone cut out. For example 16384 gives
// about 0.5, then (0.5 - 0.15) / 0.85, or about 0.41.
float axisValue(Sint16 raw) {
    float v = raw / 32767.f;
    // The negative side reaches -32768, which divides to slightly below -1.
    v = std::clamp(v, -1.f, 1.f);
    if (std::fabs(v) < kDeadZone) return 0;
    // Rescale so the value still reaches 1 at full tilt.
    return (v - std::copysign(kDeadZone, v)) / (1 - kDeadZone);
}

// Gamepad buttons that act as keys: brake and horn as the keyboard has them,
// B and Back as the back key, the pad as arrows.
int padButtonKey(int button) {
    // Buttons not listed give -1, which handleEvent drops.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return key::Space;
        case SDL_CONTROLLER_BUTTON_X: return 'h';
        case SDL_CONTROLLER_BUTTON_B: return key::Escape;
        case SDL_CONTROLLER_BUTTON_BACK: return key::Escape;
        case SDL_CONTROLLER_BUTTON_START: return key::Return;
        case SDL_CONTROLLER_BUTTON_Y: return 'c';
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return key::Right;
        default: return -1;
    }
}

// Seconds from an arbitrary starting point, so only the difference between two readings means
// anything.
double performanceSeconds() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

}  // namespace

// Letters and digits pass through unchanged, named keys go through the table, then come the F-key
// and keypad ranges. The order matters at the end: the ASCII fallback must come after the special
// cases.
int keyCodeFromSdl(int k) {
    if (k >= 'a' && k <= 'z') return k;
    if (k >= '0' && k <= '9') return k;
    switch (k) {
        case SDLK_SPACE: return key::Space;
        case SDLK_RETURN: return key::Return;
        case SDLK_ESCAPE: return key::Escape;
        case SDLK_AC_BACK: return key::Escape;  // the phone's back key
        case SDLK_BACKSPACE: return key::Backspace;
        case SDLK_TAB: return key::Tab;
        case SDLK_DELETE: return 127;
        case SDLK_UP: return key::Up;
        case SDLK_DOWN: return key::Down;
        case SDLK_RIGHT: return key::Right;
        case SDLK_LEFT: return key::Left;
        case SDLK_INSERT: return 277;
        case SDLK_HOME: return 278;
        case SDLK_END: return 279;
        case SDLK_PAGEUP: return 280;
        case SDLK_PAGEDOWN: return 281;
        case SDLK_LSHIFT: return key::LeftShift;
        case SDLK_RSHIFT: return key::RightShift;
        case SDLK_LCTRL: return key::LeftCtrl;
        case SDLK_RCTRL: return 305;
        case SDLK_RALT: return 307;
        case SDLK_LALT: return 308;
        case SDLK_KP_ENTER: return 271;
        default: break;
    }
    // SDL numbers F1 to F12 consecutively, so an offset is enough: F5 becomes key::F1 + 4.
    if (k >= SDLK_F1 && k <= SDLK_F12) return key::F1 + (k - SDLK_F1);
    // Keypad 1 to 9 become 257 to 265. SDL places keypad 0 after 9 rather than before 1, so it
    // can't join this range and has its own line below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 257 + (k - SDLK_KP_1);
    if (k == SDLK_KP_0) return 256;
    // Remaining printable ASCII (punctuation) keeps its character code.
    if (k > 32 && k < 127) return k;
    // Callers test for a negative value and ignore the key.
    return -1;
}

DesktopPlatform::DesktopPlatform() : clock_(performanceSeconds) {}

// Also cleans up after an open() that failed halfway, since each step checks what was really
// acquired. Pads, context and window must go before the SDL subsystems they belong to are shut
// down.
DesktopPlatform::~DesktopPlatform() {
    // No log ever arrived to take these lines, so stderr is their last chance to be seen.
    for (const std::string& line : unlogged_) std::fprintf(stderr, "%s\n", line.c_str());
    // Blocks until the link openers that are still running have exited.
    reapChildren(true);
    for (auto* p : pads_) SDL_GameControllerClose(p);
    if (glContext_) SDL_GL_DeleteContext(glContext_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsSdl_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

void preferGlDriverThread() {
    // A value that is already set, whatever it is, leaves both variables untouched.
    if (std::getenv("mesa_glthread")) return;
    setenv("mesa_glthread", "true", 0);
    // Mesa announces each option taken from the environment on stderr unless
    // asked to be quiet; its release builds print nothing else either way.
    setenv("MESA_DEBUG", "silent", 0);
}

// On failure nothing is undone here: whatever was acquired stays in the members for the destructor
// to release.
bool DesktopPlatform::open(const DesktopOptions& opt, std::string* error) {
    preferGlDriverThread();
    auto fail = [&](const std::string& what) {
        // SDL_GetError holds the latest failure, so it is read at once, before another SDL call
        // can replace it.
        if (error) *error = what + ": " + SDL_GetError();
        return false;
    };
    // Mouse and touch stay separate streams; we decide who is primary.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video");
    // Set as soon as the video subsystem is up, so the destructor shuts it down even if a later
    // step fails.
    ownsSdl_ = true;
    // Gamepads are optional: a missing subsystem only means no pads.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
    setGlAttributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (opt.hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               opt.width, opt.height, flags);
    if (!window_) return fail("window");
    glContext_ = SDL_GL_CreateContext(window_);
    if (!glContext_) return fail("GL 3.3 core context");
    // The swap interval below belongs to the current context, so this has to come first.
    SDL_GL_MakeCurrent(window_, glContext_);
    if (opt.vsync && SDL_GL_SetSwapInterval(1) != 0) info("vsync unavailable, running unsynchronised");
    if (!opt.vsync) SDL_GL_SetSwapInterval(0);
    touchRequested_ = opt.touch;
    if (touchRequested_) setCode(PlatformCode::Phone);
    updateScreenSize();
    SDL_DisableScreenSaver();
    // Starts timing only now, and marks the first frame as nominal, so that time spent opening the
    // window is not counted as game time.
    lastTime_ = clock_();
    resumed_ = true;
    return true;
}

void DesktopPlatform::setClock(std::function<double()> clock) {
    clock_ = std::move(clock);
    // The old and new clocks may start from unrelated values, so the last reading is taken again
    // and the next frame is nominal.
    lastTime_ = clock_();
    resumed_ = true;
}

// Before a log is attached, lines wait in unlogged_; setLog passes them on in the order they were
// written.
void DesktopPlatform::info(const std::string& text) {
    if (log_) log_->info(text, LogSource::Engine);
    else unlogged_.push_back(text);
}

// Passing null detaches the log, and later lines are queued again. The queue is cleared once
// handed over, so the destructor does not print those lines a second time.
void DesktopPlatform::setLog(Log* log) {
    log_ = log;
    if (!log_) return;
    for (const std::string& line : unlogged_) log_->info(line, LogSource::Engine);
    unlogged_.clear();
}

void DesktopPlatform::updateScreenSize() {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // A zero size is skipped, which keeps the last usable one.
    if (w > 0 && h > 0) setScreenSize(w, h);
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    // When the display mode cannot be read, the window's own drawable size stands in for the
    // display.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.w > 0)
        setDisplaySize(mode.w, mode.h);
    else
        setDisplaySize(screenWidth(), screenHeight());
}

// Scales to drawable pixels and flips y so that it grows upwards. With a 1280x720 window on a
// 2560x1440 drawable, (100, 50) becomes (200, 1340). Without a window the scale is 1.
Vec2 DesktopPlatform::pointerFromWindow(int x, int y) const {
    // Window coordinates can differ from drawable pixels on high-density screens.
    int ww = screenWidth(), wh = screenHeight();
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    float sx = ww > 0 ? float(screenWidth()) / ww : 1, sy = wh > 0 ? float(screenHeight()) / wh : 1;
    return {x * sx, screenHeight() - y * sy};
}

// Returns the lowest free id: with fingers on 0 and 2 the next one gets 1. Id 0 also counts as
// taken while the mouse is pressed in touch mode.
int DesktopPlatform::allocTouchId() {
    for (int id = 0;; ++id) {
        bool used = (touch_ && mouseTouchHeld_ && id == 0);
        for (auto& f : fingers_) used = used || f.id == id;
        if (!used) return id;
    }
}

void DesktopPlatform::toggleFullscreen() {
    if (!window_) return;
    // The flag contains SDL's plain fullscreen bit, so this is true for either kind of fullscreen.
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateScreenSize();
}

// Sends both axes from the stored values, because each SDL event reports only one stick axis or
// trigger.
void DesktopPlatform::updateGamepadAxes(Engine& e) {
    e.input().injectAxis("Horizontal", stickX_);
    // Throttle from the triggers or the stick (pushed up is forward), whichever is stronger.
    float trig = triggerR_ - triggerL_;
    // SDL reports a stick pushed up as negative. With the right trigger at 0.8 and the stick
    // pushed to 0.5, the throttle is 0.8; on a tie the stick is used.
    float stick = -stickY_;
    e.input().injectAxis("Vertical", std::fabs(trig) > std::fabs(stick) ? trig : stick);
}

void DesktopPlatform::handleEvent(Engine& e, const SDL_Event& ev) {
    Input& in = e.input();
    // Phone mode is the input's: --touch turns it on, for the mouse too.
    touch_ = in.touchMode();
    switch (ev.type) {
        case SDL_QUIT: closed_ = true; break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: updateScreenSize(); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimised_ = true;
                    // The key-up events may never reach a window that is minimised or has lost
                    // focus, so held input is let go here.
                    in.releaseAll();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    // Time spent minimised must not show up as one long step, so frameTime() is
                    // told to return a nominal frame.
                    if (minimised_) resumed_ = true;
                    minimised_ = false;
                    updateScreenSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST: in.releaseAll(); break;
                case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat would otherwise report a held key as pressed again and again.
            if (ev.key.repeat) break;
            int code = keyCodeFromSdl(ev.key.keysym.sym);
            if (code < 0) break;
            bool down = ev.type == SDL_KEYDOWN;
            // The key is still passed to the input afterwards, so the game sees F11 as well.
            if (down && code == key::F11) toggleFullscreen();
            in.injectKey(code, down);
            break;
        }
        case SDL_MOUSEMOTION: {
            // Skips mouse events that SDL makes up from touches; the finger events already carry
            // them.
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            Vec2 p = pointerFromWindow(ev.motion.x, ev.motion.y);
            if (touch_) {
                // In touch mode a mouse moving with no button held is no touch at all, so it is
                // dropped.
                if (mouseTouchHeld_) in.injectTouch(0, TouchPhase::Moved, p);
            } else {
                in.injectMouseMove(p);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID) break;
            bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            Vec2 p = pointerFromWindow(ev.button.x, ev.button.y);
            int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
                    : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (b < 0) break;
            if (touch_) {
                // Only the left button acts as a finger.
                if (b != 0) break;
                if (down && !mouseTouchHeld_) {
                    // Fingers that arrived first keep their ids; the mouse wants 0.
                    for (auto& f : fingers_)
                        if (f.id == 0) f.id = allocTouchId();
                    mouseTouchHeld_ = true;
                    in.injectTouch(0, TouchPhase::Began, p);
                } else if (!down && mouseTouchHeld_) {
                    mouseTouchHeld_ = false;
                    in.injectTouch(0, TouchPhase::Ended, p);
                }
            } else {
                // The position goes first so that the click is registered where the pointer is
                // now.
                in.injectMouseMove(p);
                in.injectMouseButton(b, down);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Normalised, origin top-left: flip into pointer coordinates.
            Vec2 p{ev.tfinger.x * screenWidth(), (1.f - ev.tfinger.y) * screenHeight()};
            long long sid = (long long)ev.tfinger.fingerId;
            auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.sdlId == sid; });
            if (ev.type == SDL_FINGERDOWN) {
                // A second press for a finger already tracked is ignored, as is movement or
                // release for one that is not.
                if (it != fingers_.end()) break;
                int id = allocTouchId();
                fingers_.push_back({sid, id, p});
                in.injectTouch(id, TouchPhase::Began, p);
            } else if (it != fingers_.end()) {
                // Copied out because the erase below invalidates the iterator before the id is
                // used.
                int id = it->id;
                if (ev.type == SDL_FINGERMOTION) {
                    it->pos = p;
                    in.injectTouch(id, TouchPhase::Moved, p);
                } else {
                    fingers_.erase(it);
                    in.injectTouch(id, TouchPhase::Ended, p);
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // When a pad is added, SDL's "which" is a device index; when one is removed it is an
            // instance id, hence the different lookup there.
            if (SDL_IsGameController(ev.cdevice.which))
                if (auto* pad = SDL_GameControllerOpen(ev.cdevice.which)) pads_.push_back(pad);
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            SDL_GameController* gone = SDL_GameControllerFromInstanceID(ev.cdevice.which);
            auto it = std::find(pads_.begin(), pads_.end(), gone);
            if (it != pads_.end()) {
                SDL_GameControllerClose(*it);
                pads_.erase(it);
            }
            // The pads share these four values. Without the reset, a pad unplugged at full
            // throttle would leave the throttle held.
            stickX_ = stickY_ = triggerL_ = triggerR_ = 0;
            updateGamepadAxes(e);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            float v = axisValue(ev.caxis.value);
            switch (ev.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: stickX_ = v; break;
                case SDL_CONTROLLER_AXIS_LEFTY: stickY_ = v; break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: triggerL_ = std::max(0.f, v); break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: triggerR_ = std::max(0.f, v); break;
                // Axes that are not used return early, since nothing changed that needs sending.
                default: return;
            }
            updateGamepadAxes(e);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            int code = padButtonKey(ev.cbutton.button);
            if (code >= 0) in.injectKey(code, ev.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        default: break;
    }
}

bool DesktopPlatform::pumpEvents(Engine& e) {
    if (!log_) setLog(&e.log());
    // Must precede the event loop, because handleEvent reads touch mode back from the input to
    // decide what the mouse means.
    if (touchRequested_) e.input().setTouchMode(true);
    reapChildren(false);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handleEvent(e, ev);
    // Minimised: nothing to show, so wait instead of spinning.
    while (minimised_ && !closed_) {
        // The timeout only bounds each wait; the loop ends when handling an event restores or
        // closes the window.
        if (SDL_WaitEventTimeout(&ev, 250)) handleEvent(e, ev);
    }
    return !closed_ && !e.quitRequested();
}

// A gap of 1.2 s, a clock running backwards or a pending resumed_ all yield 1/60 s. lastTime_
// moves on regardless, so the skipped time is not added to the next frame.
double DesktopPlatform::frameTime() {
    double now = clock_();
    double dt = now - lastTime_;
    lastTime_ = now;
    if (resumed_ || dt > kMaxGap || dt < 0) {
        resumed_ = false;
        return kNominalFrame;
    }
    return dt;
}

void DesktopPlatform::swapBuffers() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void DesktopPlatform::doSleepTimeout(int seconds) {
    // Only the sign counts: a negative value keeps the screen awake, and any other hands it back
    // to the system's own timeout.
    if (seconds < 0) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

// Rumbles the pads that support it for 400 ms, and logs a line if none of them did.
void DesktopPlatform::doVibrate() {
    bool rumbled = false;
    for (auto* pad : pads_)
        if (SDL_GameControllerHasRumble(pad) && SDL_GameControllerRumble(pad, 0xC000, 0xFFFF, 400) == 0)
            rumbled = true;
    if (!rumbled) info("vibrate (no rumble device)");
}

void DesktopPlatform::doOpenLink(const std::string& url) {
    if (!isAllowedLink(url)) return;
    // An argument vector, never a shell: the address cannot become a command.
    std::vector<char*> argv{const_cast<char*>(linkCommand_.c_str()), const_cast<char*>(url.c_str()), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Gives the opener an empty standard input, so it cannot read from the game's terminal.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, linkCommand_.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns the error number itself and does not use -1 with errno.
    if (rc != 0) {
        info("cannot start " + linkCommand_ + " for " + url);
        return;
    }
    // Remembered so that reapChildren can collect the exit status; otherwise finished openers
    // would stay behind as zombies.
    children_.push_back(pid);
}

// Without blocking, a child that is still running gives 0 and stays listed. Any other result,
// including an error, removes it; the next entry then moves into slot i, so i is not advanced.
void DesktopPlatform::reapChildren(bool block) {
    for (size_t i = 0; i < children_.size();) {
        int status = 0;
        pid_t r = waitpid(children_[i], &status, block ? 0 : WNOHANG);
        if (r == 0) { ++i; continue; }
        children_.erase(children_.begin() + i);
    }
}

void DesktopPlatform::waitForChildren() { reapChildren(true); }

// The window stays open for now; the next pumpEvents() returns false and the caller ends its loop.
void DesktopPlatform::doQuit() { closed_ = true; }

// ---- the offscreen context ----
namespace {
// One context for the whole process, shared by the two functions below; both pointers are set
// together or both null between calls.
SDL_Window* gOffWindow = nullptr;
SDL_GLContext gOffContext = nullptr;
}  // namespace

bool createOffscreenContext(int width, int height, std::string* error) {
    // A repeated call reuses the context, only resizing the window and making it current again.
    if (gOffContext) {
        SDL_SetWindowSize(gOffWindow, width, height);
        SDL_GL_MakeCurrent(gOffWindow, gOffContext);
        return true;
    }
    preferGlDriverThread();
    // If video is already running, its driver is kept and no second start is made.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // No window is wanted: use the offscreen driver unless told otherwise.
        if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (error) *error = std::string("SDL video: ") + SDL_GetError();
            return false;
        }
    }
    setGlAttributes();
    gOffWindow = SDL_CreateWindow("Hauler", 0, 0, std::max(1, width), std::max(1, height),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!gOffWindow) {
        if (error) *error = std::string("offscreen window: ") + SDL_GetError();
        return false;
    }
    gOffContext = SDL_GL_CreateContext(gOffWindow);
    if (!gOffContext) {
        if (error) *error = std::string("GL 3.3 core context: ") + SDL_GetError();
        // Without this, a retry would overwrite the pointer and leak the window.
        SDL_DestroyWindow(gOffWindow);
        gOffWindow = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(gOffWindow, gOffContext);
    // Nothing is shown, so swaps need not wait for a display.
    SDL_GL_SetSwapInterval(0);
    return true;
}

// Can be called twice or with nothing created, as the pointers are cleared. The video subsystem
// stays up, so a later create skips starting it.
void destroyOffscreenContext() {
    if (gOffContext) SDL_GL_DeleteContext(gOffContext);
    if (gOffWindow) SDL_DestroyWindow(gOffWindow);
    gOffContext = nullptr;
    gOffWindow = nullptr;
}

}  // namespace eng
