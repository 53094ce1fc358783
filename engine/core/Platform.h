#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

struct PlatformCall {
    std::string call;
    std::string arg;  // empty when the call has none
};

enum class Orientation { LandscapeLeft, LandscapeRight, Portrait, AutoRotation };
enum class PlatformCode { Desktop = 7, Phone = 11 };

// Platform services behind one interface. Every call is recorded (tests and
// dumps read the record); the concrete platform does the real work.
class Platform {
public:
    virtual ~Platform() = default;

    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    int displayWidth() const { return displayW_; }
    int displayHeight() const { return displayH_; }
    void setScreenSize(int w, int h) { screenW_ = w; screenH_ = h; }
    void setDisplaySize(int w, int h) { displayW_ = w; displayH_ = h; }
    PlatformCode code() const { return code_; }
    void setCode(PlatformCode c) { code_ = c; }

    void setOrientation(Orientation o);
    // Screen sleep: a negative value keeps the screen on.
    void setSleepTimeout(int seconds);
    void vibrate();
    // Only http, https and market addresses are passed on; returns whether it was.
    bool openLink(const std::string& url);
    void quit();
    bool quitRequested() const { return quit_; }
    void setListenerVolume(float v);
    float listenerVolume() const { return volume_; }

    const std::vector<PlatformCall>& calls() const { return calls_; }
    static bool isAllowedLink(const std::string& url);

protected:
    virtual void doOrientation(Orientation) {}
    virtual void doSleepTimeout(int) {}
    virtual void doVibrate() {}
    virtual void doOpenLink(const std::string&) {}
    virtual void doQuit() {}
    virtual void doListenerVolume(float) {}

private:
    void record(std::string call, std::string arg = "");
    std::vector<PlatformCall> calls_;
    int screenW_ = 1280, screenH_ = 720, displayW_ = 1280, displayH_ = 720;
    PlatformCode code_ = PlatformCode::Desktop;
    float volume_ = 1;
    bool quit_ = false;
};

// No window, no device: only the record.
class HeadlessPlatform : public Platform {};

}  // namespace eng
