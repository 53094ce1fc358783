#pragma once

namespace eng {

// deltaTime = min(frame time, 1/3 s) * timeScale; process-wide.
struct Time {
    double time = 0;              // game time since the process started
    float deltaTime = 0;          // this frame, scaled
    float timeScale = 1;
    double unscaledTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    unsigned long long frameCount = 0;
    static constexpr float kMaxFrameTime = 1.f / 3.f;
};

}  // namespace eng
