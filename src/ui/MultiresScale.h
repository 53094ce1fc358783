#pragma once
// The aspect factor of the 800 x 480 design space: v becomes
// W * (v * 480 / 800) / H, in single precision and in that order.
namespace multires {
inline float aspectFactor(float v, float screenW, float screenH) {
    return screenW * (v * 480.0f / 800.0f) / screenH;
}
}  // namespace multires
