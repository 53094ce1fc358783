#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace eng {

// The one source of randomness (seeded by --seed).
class Random {
public:
    explicit Random(uint64_t seed = 12345) { setSeed(seed); }
    void setSeed(uint64_t seed);
    float value();                        // [0, 1]
    float range(float lo, float hi);      // [lo, hi]
    int range(int lo, int hiExclusive);   // [lo, hi)
    Vec3 onUnitSphere();
    Vec3 insideUnitSphere();
    Vec2 insideUnitCircle();

private:
    uint64_t next();
    uint64_t s_[2];
};

}  // namespace eng
