/*
 * Puts each service request on the call record, then hands it to a virtual hook that does nothing
 * unless a concrete platform overrides it.
 */
#include "engine/core/Platform.h"

namespace eng {

void Platform::record(std::string call, std::string arg) { calls_.push_back({std::move(call), std::move(arg)}); }

void Platform::setOrientation(Orientation o) {
    // Indexed by the enum's value, so the order must match Orientation.
    static const char* names[] = {"LandscapeLeft", "LandscapeRight", "Portrait", "AutoRotation"};
    record("setOrientation", names[(int)o]);
    doOrientation(o);
}
void Platform::setSleepTimeout(int s) {
    record("setSleepTimeout", std::to_string(s));
    doSleepTimeout(s);
}
void Platform::vibrate() {
    record("vibrate");
    doVibrate();
}

bool Platform::isAllowedLink(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("http://") || starts("https://") || starts("market://"))) return false;
    // Control characters never reach the opener.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

bool Platform::openLink(const std::string& url) {
    // Recorded before the check: a refused address is in the record too, though it never reaches
    // doOpenLink.
    record("openLink", url);
    if (!isAllowedLink(url)) return false;
    doOpenLink(url);
    return true;
}
void Platform::quit() {
    record("quit");
    quit_ = true;
    doQuit();
}
void Platform::setListenerVolume(float v) {
    if (v < 0) v = 0;
    if (v > 1) v = 1;
    // The field, the record and the hook share the clamped volume: 1.5 reaches them as 1.
    volume_ = v;
    record("setListenerVolume", formatFloat(v));
    doListenerVolume(v);
}

}  // namespace eng
