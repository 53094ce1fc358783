/*
 * Produces repeatable random numbers: setSeed fills the two state words, next() advances them, and
 * the floats, integers and vectors are all built from its draws, so one seed gives one sequence
 * for the same order of calls.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace eng {

// xorshift128+, seeded through splitmix64: small, fast, the same everywhere.
void Random::setSeed(uint64_t seed) {
    auto split = [&seed]() {
        uint64_t z = (seed += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    s_[0] = split();
    s_[1] = split();
}
uint64_t Random::next() {
    uint64_t s1 = s_[0];
    const uint64_t s0 = s_[1];
    s_[0] = s0;
    s1 ^= s1 << 23;
    s_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return s_[1] + s0;
}
// Keeps the top 24 bits, which a float holds exactly, so the largest result is 1 - 2^-24.
float Random::value() { return (float)((next() >> 40) / double(1ULL << 24)); }
float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }
int Random::range(int lo, int hi) {
    // An empty range returns lo without using a draw, and never reaches % 0.
    if (hi <= lo) return lo;
    return lo + (int)(next() % (uint64_t)(hi - lo));
}
Vec3 Random::onUnitSphere() {
    for (;;) {
        Vec3 v = insideUnitSphere();
        float l = glm::length(v);
        // Very short vectors are redrawn, since dividing by a length near 0 gives no usable
        // direction.
        if (l > 1e-3f) return v / l;
    }
}
Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 v(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
        if (glm::dot(v, v) <= 1.f) return v;
    }
}
Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 v(range(-1.f, 1.f), range(-1.f, 1.f));
        if (glm::dot(v, v) <= 1.f) return v;
    }
}

}  // namespace eng
