// Synthesises the game's sound effects as 16-bit mono 44.1 kHz WAV files.
//
//   gen_sounds --out <Sounds dir> [--manifest <file>]
//
// Every sound uses its own fixed seed, so the output is byte-identical run to
// run. Looping sounds are built on a circular buffer: every tone completes a
// whole number of cycles and every filter is run around the loop until it has
// settled, so the last sample flows into the first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.891250938;  // -1 dBFS

using Buffer = std::vector<double>;

// Xorshift generator: three shifts scramble the 64-bit state, and the output comes from its upper
// part. A state of zero would stay zero for ever, so the + 1 keeps seed 0 usable.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
    // Keeps 24 bits and divides by 2^24 - 1, so both 0 and 1 can occur.
    double uniform() { return (next() & 0xffffff) / 16777215.0; }  // 0..1
    double noise() { return uniform() * 2.0 - 1.0; }                // -1..1
};

// Rounds to the nearest sample, so 0.12 s gives 5292 rather than a count that floating-point error
// could push one lower.
int samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// RBJ biquad.
struct Biquad {
    // The defaults pass the input through unchanged (y = x); make() replaces them.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The last two inputs and outputs. They carry over between calls, so one Biquad must process
    // one signal in order.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // Builds a filter with cleared history. Any kind other than "lp" or "hp" silently becomes a
    // band pass. q must not be zero, and freq should stay below half of kRate.
    static Biquad make(const char* kind, double freq, double q) {
        const double w = 2 * kPi * freq / kRate, cw = std::cos(w), sw = std::sin(w);
        const double alpha = sw / (2 * q);
        double b0, b1, b2, a0, a1, a2;
        const std::string k = kind;
        if (k == "lp") {
            b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2;
        } else if (k == "hp") {
            b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2;
        } else {  // band pass, 0 dB peak
            b0 = alpha; b1 = 0; b2 = -alpha;
        }
        // Dividing by a0 here lets operator() leave that coefficient out for each sample.
        a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
        Biquad f;
        f.b0 = b0 / a0; f.b1 = b1 / a0; f.b2 = b2 / a0; f.a1 = a1 / a0; f.a2 = a2 / a0;
        return f;
    }
    double operator()(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value must be shifted before the newer one overwrites it, and only after y has
        // used both.
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return y;
    }
};

// Starts from silence, which suits one-shot sounds. On a loop the start-up transient would be
// audible at the seam, so loops use filterLoop instead.
void filter(Buffer& b, const char* kind, double freq, double q = 0.7071) {
    Biquad f = Biquad::make(kind, freq, q);
    for (double& v : b) v = f(v);
}

// Runs the filter around the loop until its state has settled, then keeps the
// last lap, so the filtered loop has no seam.
void filterLoop(Buffer& b, const char* kind, double freq, double q = 0.7071) {
    // One filter object lives through all three laps, so each lap begins with the state the
    // previous one ended in.
    Biquad f = Biquad::make(kind, freq, q);
    for (int lap = 0; lap < 3; ++lap) {
        Buffer out(b.size());
        for (size_t i = 0; i < b.size(); ++i) out[i] = f(b[i]);
        // b is replaced only after the last lap; writing it sooner would feed already filtered
        // samples through the filter again.
        if (lap == 2) b = out;
    }
}

void mixInto(Buffer& dst, const Buffer& src, double gain, int at = 0) {
    for (size_t i = 0; i < src.size(); ++i) {
        // Source samples that land past the end of dst are dropped. A negative `at` works too: the
        // unsigned sum wraps to a huge index until i reaches -at, then comes back to 0.
        size_t j = static_cast<size_t>(at) + i;
        if (j < dst.size()) dst[j] += src[i] * gain;
    }
}

// Adds `pulse(tau)` for tau >= 0 starting at time t0, wrapping around a loop
// when `circular` is set.
void addPulse(Buffer& b, double t0, double length, bool circular,
              const std::function<double(double)>& pulse) {
    // The start may fall between two samples. With t0 = 0.025 s it is 1102.5, so the first sample
    // written is 1103 and its tau is half a sample, not zero. This keeps the pulse spacing exact
    // instead of rounding it to whole samples.
    const double start = t0 * kRate;
    const int first = static_cast<int>(std::ceil(start));
    const int count = static_cast<int>(length * kRate);
    const int n = static_cast<int>(b.size());
    // pulse is called at most once per sample, with rising tau. Callers rely on that, because some
    // of their lambdas draw noise or advance a phase on each call.
    for (int i = 0; i < count; ++i) {
        int idx = first + i;
        // The second modulo keeps the index in range for a negative idx, as % in C++ takes the
        // sign of the left operand.
        if (circular) idx = ((idx % n) + n) % n;
        else if (idx < 0 || idx >= n) continue;
        b[static_cast<size_t>(idx)] += pulse((first + i - start) / kRate);
    }
}

void softClip(Buffer& b, double drive) {
    // Dividing by tanh(drive) maps an input of 1 back to 1. Louder input still ends slightly above
    // 1, so callers normalise afterwards. drive must not be zero.
    const double norm = std::tanh(drive);
    for (double& v : b) v = std::tanh(v * drive) / norm;
}

void normalise(Buffer& b) {
    double peak = 0;
    for (double v : b) peak = std::max(peak, std::fabs(v));
    // A silent buffer is left alone, since scaling it would divide by zero.
    if (peak <= 0) return;
    for (double& v : b) v *= kPeak / peak;
}

void fadeEdges(Buffer& b, double inSeconds, double outSeconds) {
    const int fi = samples(inSeconds), fo = samples(outSeconds);
    const int n = static_cast<int>(b.size());
    // Raised-cosine ramps with gain 0 at i = 0, so the first and last samples become exactly zero.
    // A duration that rounds to no samples skips its loop and with it the division.
    for (int i = 0; i < fi && i < n; ++i) b[i] *= 0.5 - 0.5 * std::cos(kPi * i / fi);
    for (int i = 0; i < fo && i < n; ++i) b[n - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * i / fo);
}

void removeDcLoop(Buffer& b) {
    double mean = 0;
    for (double v : b) mean += v;
    mean /= static_cast<double>(b.size());
    // Subtracting one constant from every sample shifts the whole loop equally and so cannot open
    // a step at the seam.
    for (double& v : b) v -= mean;
}

// Small Schroeder reverb for the jingles.
void reverb(Buffer& b, double wet, double tailSeconds) {
    // The added silence gives the echoes room to ring out, so the buffer comes back longer. Fades
    // must therefore run after the reverb.
    b.resize(b.size() + samples(tailSeconds), 0.0);
    // Delays in samples, about 32 to 37 ms. Their differing lengths keep the repeats of the four
    // combs from piling up on the same instants.
    const int combs[4] = {1557, 1617, 1491, 1422};
    const int allpass[2] = {556, 441};
    Buffer out(b.size(), 0.0);
    for (int d : combs) {
        Buffer line(d, 0.0);
        double lp = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            double y = line[i % d];
            lp = y * 0.7 + lp * 0.3;
            // The smoothed echo is fed back at 0.78. Being below 1, this makes the tail die away,
            // and the smoothing makes each repeat duller than the last.
            line[i % d] = b[i] + lp * 0.78;
            out[i] += y * 0.25;
        }
    }
    for (int d : allpass) {
        Buffer line(d, 0.0);
        // These two shorter delays run in series on the summed combs and thicken the separate
        // echoes into a denser tail.
        for (size_t i = 0; i < out.size(); ++i) {
            double buf = line[i % d];
            double x = out[i];
            line[i % d] = x + buf * 0.5;
            out[i] = buf - x * 0.5;
        }
    }
    for (size_t i = 0; i < b.size(); ++i) b[i] = b[i] * (1 - wet) + out[i] * wet;
}

// One diesel combustion knock: a damped low resonance plus a short burst of
// noise. Shared by the idle loop and the start-up.
double firingPulse(double tau, double noise, double brightness) {
    // The body fades with a 16 ms time constant, so after the 0.09 s that callers allow it is
    // below half a percent and can be cut off. brightness scales only the 420 Hz part and the
    // noise.
    const double body = std::exp(-tau / 0.016) *
                        (std::sin(2 * kPi * 88 * tau) + 0.55 * std::sin(2 * kPi * 176 * tau + 0.9) +
                         0.3 * brightness * std::sin(2 * kPi * 420 * tau + 2.1));
    const double burst = std::exp(-tau / 0.004) * noise * 0.45 * brightness;
    return body + burst;
}

// ---- the sounds -------------------------------------------------------------

Buffer engineLoop() {
    const double seconds = 2.0;
    const int n = samples(seconds);
    Buffer b(n, 0.0);
    Rng rng(101);
    // Six cylinders firing 40 times a second; small per-cylinder differences
    // give the idle its lope.
    const double firing = 40.0;
    // Pulse k takes the level of cylinder k % 6, then varies by up to 8 percent either way.
    const double cyl[6] = {1.0, 0.86, 0.95, 0.8, 0.97, 0.9};
    const int pulses = static_cast<int>(firing * seconds);
    for (int k = 0; k < pulses; ++k) {
        const double amp = cyl[k % 6] * (0.92 + 0.16 * rng.uniform());
        // Each pulse has its own generator, so a change to the pulse length leaves the numbers
        // that rng later supplies for levels and hiss unchanged.
        Rng grain(1000 + k);
        // The last pulse starts at 1.975 s and lasts 0.09 s, so its final 0.065 s wraps round and
        // sounds under the loop's start.
        addPulse(b, k / firing, 0.09, true, [&](double tau) {
            return amp * firingPulse(tau, grain.noise(), 0.8);
        });
    }
    // Crank rumble underneath: 20 Hz and 40 Hz complete whole cycles in 2 s.
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        b[i] += 0.35 * std::sin(2 * kPi * 20 * t) + 0.3 * std::sin(2 * kPi * 40 * t + 0.6);
    }
    Buffer hiss(n);
    for (double& v : hiss) v = rng.noise();
    filterLoop(hiss, "bp", 300, 0.8);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The hiss swells at the firing rate, between 0.4 and 1.0 of its level, through 80 whole
        // cycles.
        b[i] += hiss[i] * 0.25 * (0.7 + 0.3 * std::sin(2 * kPi * 40 * t));
    }
    // From here each step must preserve the seam. The clipper has no memory, so only the filters
    // need their loop form. Normalising comes last because the earlier steps all alter the peak.
    filterLoop(b, "lp", 1100);
    softClip(b, 1.4);
    filterLoop(b, "hp", 24);
    removeDcLoop(b);
    normalise(b);
    return b;
}

Buffer engineStart() {
    const double seconds = 2.4;
    const int n = samples(seconds);
    Buffer b(n, 0.0);
    Rng rng(202);
    // Starter motor: a geared whine that sags on every compression stroke.
    const double crankEnd = 1.05;
    // Phases are counted in cycles and accumulated sample by sample. Computing sin(2 * pi * f * t)
    // with a changing f would make the pitch jump.
    double phase = 0, compPhase = 0;
    for (int i = 0; i < samples(crankEnd + 0.15); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double comp = 0.5 - 0.5 * std::cos(2 * kPi * compPhase);
        // The pitch climbs from 120 to 150 Hz over 0.4 s and dips by 12 percent at the top of each
        // compression, so 150 Hz sags to 132 Hz.
        const double f = (120 + 30 * std::min(t / 0.4, 1.0)) * (1 - 0.12 * comp);
        phase += f / kRate;
        compPhase += (4.5 + 2.0 * std::min(t / 0.6, 1.0)) / kRate;
        double tone = 0;
        for (int h = 1; h <= 9; ++h) tone += std::sin(2 * kPi * phase * h + h * 0.7) / h;
        // This works because phase is never wrapped to 0..1: a factor of 7.5 would jump half a
        // cycle at each wrap.
        tone += 0.25 * std::sin(2 * kPi * phase * 7.5);  // gear whine
        double env = std::min(t / 0.03, 1.0) * (0.55 + 0.45 * comp);
        // Fades to nothing over the 0.15 s that the loop bound adds after crankEnd.
        if (t > crankEnd) env *= std::max(0.0, 1 - (t - crankEnd) / 0.15);
        b[i] += 0.45 * tone * env + 0.08 * rng.noise() * env;
    }
    // The engine catches and flares, then settles to the idle rate.
    auto firingRate = [&](double t) {
        // The pieces meet at their ends: 10 to 40 firings a second by 1.15 s, up to 78 at 1.45 s,
        // then a decay towards 40, the rate engineLoop uses. The first firings overlap the end of
        // the starter.
        if (t < 0.95) return 0.0;
        if (t < 1.15) return 10 + (t - 0.95) / 0.2 * 30;
        if (t < 1.45) return 40 + (t - 1.15) / 0.3 * 38;
        return 40 + 38 * std::exp(-(t - 1.45) / 0.25);
    };
    double fire = 0;
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double before = fire;
        // Integrates the rate, and each crossing of a whole number triggers one knock. The
        // integral first reaches 1 about 0.067 s after 0.95 s, so the first knock falls near 1.017
        // s, at roughly half strength.
        fire += firingRate(t) / kRate;
        if (std::floor(fire) > std::floor(before)) {
            const double rise = std::min((t - 0.95) / 0.35, 1.0);
            const double amp = (0.35 + 0.65 * rise) * (0.9 + 0.2 * rng.uniform());
            // k gives every knock its own seed and so its own noise.
            Rng grain(3000 + k++);
            addPulse(b, t, 0.09, false, [&](double tau) {
                return 1.2 * amp * firingPulse(tau, grain.noise(), 1.0);
            });
        }
    }
    filter(b, "lp", 2500);
    softClip(b, 1.3);
    filter(b, "hp", 25);
    // Nothing here has to loop, so the long fade simply takes the idle down to silence.
    fadeEdges(b, 0.002, 0.45);
    normalise(b);
    return b;
}

Buffer crash() {
    const double seconds = 0.9;
    const int n = samples(seconds);
    Buffer b(n, 0.0);
    Rng rng(303);
    auto impact = [&](double at, double gain, const std::vector<double>& partials) {
        addPulse(b, at, seconds - at, false, [&](double tau) {
            // The factor falls from 115 towards 45, which gives the thump its downward drop.
            const double f = 45 + 70 * std::exp(-tau / 0.05);
            const double thump = std::sin(2 * kPi * f * tau) * std::exp(-tau / 0.09);
            double ring = 0;
            // Higher partials start quieter and die sooner. For p = 5 the decay time is 0.32 / 4 =
            // 0.08 s and the level 1 / 4.5, against 0.32 s and 1 for p = 0.
            for (size_t p = 0; p < partials.size(); ++p)
                ring += std::sin(2 * kPi * partials[p] * tau + p * 1.3) *
                        std::exp(-tau / (0.32 / (1 + p * 0.6))) / (1 + p * 0.7);
            return gain * (1.0 * thump + 0.28 * ring);
        });
    };
    impact(0.0, 1.0, {523, 1187, 1653, 2391, 3307, 4421});
    impact(0.13, 0.45, {611, 1403, 2113, 2957});
    Buffer noise(n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The second burst is symmetric around 0.13 s, so it swells just before the second impact
        // as well as fading after it.
        noise[i] = rng.noise() * (std::exp(-t / 0.06) + 0.35 * std::exp(-std::fabs(t - 0.13) / 0.03));
    }
    // Only the noise is low-passed. Doing this after the mix would also dull the ring partials
    // near and above 3500 Hz.
    filter(noise, "lp", 3500);
    mixInto(b, noise, 0.8);
    // Loose bits rattling down afterwards.
    for (int g = 0; g < 18; ++g) {
        // The exponent crowds the hits towards the start: a draw of 0.5 gives about 0.26 s instead
        // of 0.33 s. The latest possible time is 0.58 s, which keeps the gain below positive.
        const double at = 0.08 + 0.5 * std::pow(rng.uniform(), 1.5);
        const double f = 1800 + 2500 * rng.uniform();
        const double gain = 0.18 * (1 - at / 0.6);
        addPulse(b, at, 0.03, false, [&](double tau) {
            return gain * std::sin(2 * kPi * f * tau) * std::exp(-tau / 0.006);
        });
    }
    filter(b, "hp", 30);
    fadeEdges(b, 0.0005, 0.08);
    normalise(b);
    return b;
}

Buffer horn() {
    const double seconds = 0.95;
    const int n = samples(seconds);
    Buffer b(n, 0.0);
    const double tones[2] = {330.0, 415.3};  // a major third, like a truck air horn
    for (double f0 : tones) {
        double phase = 0;
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Each tone starts 3 percent flat and slides up to pitch, so 330 Hz begins near 320
            // Hz.
            const double bend = 1 - 0.03 * std::exp(-t / 0.03);
            phase += f0 * bend / kRate;
            double v = 0;
            for (int h = 1; h <= 14; ++h) v += std::sin(2 * kPi * phase * h) / h;
            b[i] += v;
        }
    }
    // The band pass works on a copy, so the unfiltered tone can be mixed back in beside it.
    Buffer body = b;
    filter(body, "bp", 1300, 0.9);
    for (int i = 0; i < n; ++i) b[i] = 0.35 * b[i] + body[i];
    softClip(b, 1.8);
    filter(b, "lp", 4500);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Applied after the clipper, so the amount of distortion stays the same while the level
        // rises and falls.
        b[i] *= std::min(t / 0.02, 1.0) * std::min((seconds - t) / 0.09, 1.0);
    }
    filter(b, "hp", 60);
    fadeEdges(b, 0.001, 0.015);
    normalise(b);
    return b;
}

Buffer tick(double seconds, uint64_t seed, const std::vector<std::pair<double, double>>& hits,
            double toneHz, double noiseHz) {
    const int n = samples(seconds);
    Buffer b(n, 0.0);
    Rng rng(seed);
    for (auto [at, gain] : hits) {
        // Each hit draws from a copy, so the shared generator moves on by one step per hit however
        // long the hit lasts.
        Rng grain = rng;
        rng.next();
        addPulse(b, at, 0.03, false, [&, gain](double tau) {
            // Three layers with different lives: noise gone within a few milliseconds, the main
            // tone at 5 ms, and a lower tone at 0.42 of its pitch that lingers longest.
            return gain * (std::sin(2 * kPi * toneHz * tau) * std::exp(-tau / 0.005) +
                           0.5 * std::sin(2 * kPi * toneHz * 0.42 * tau) * std::exp(-tau / 0.009) +
                           0.6 * grain.noise() * std::exp(-tau / 0.0012));
        });
    }
    // noiseHz is the cutoff for the whole sound, tones included.
    filter(b, "lp", noiseHz);
    filter(b, "hp", 120);
    fadeEdges(b, 0.0003, 0.02);
    normalise(b);
    return b;
}

Buffer reverseBeeper() {
    const int n = samples(1.0);
    Buffer b(n, 0.0);
    const double f = 1000.0, on = 0.45, ramp = 0.006;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The beep fills 0.45 s and the rest stays silent. Both ends of the buffer are zero, so it
        // can repeat without a click.
        if (t >= on) continue;
        double env = 1;
        if (t < ramp) env = 0.5 - 0.5 * std::cos(kPi * t / ramp);
        if (on - t < ramp) env = 0.5 - 0.5 * std::cos(kPi * (on - t) / ramp);
        const double x = 2 * kPi * f * t;
        b[i] = env * (std::sin(x) + 0.3 * std::sin(3 * x) + 0.12 * std::sin(5 * x));
    }
    normalise(b);
    return b;
}

Buffer skid() {
    const double seconds = 2.0;
    const int n = samples(seconds);
    Rng rng(505);
    Buffer hiss(n), bright(n);
    for (int i = 0; i < n; ++i) {
        hiss[i] = rng.noise();
        bright[i] = rng.noise();
    }
    filterLoop(hiss, "bp", 1700, 1.1);
    filterLoop(bright, "bp", 3600, 2.0);
    Buffer b(n, 0.0);
    // Rubber squeal: 1250 Hz wobbling at 3 Hz; both complete whole cycles in 2 s.
    const double f0 = 1250, fm = 3, dev = 55;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The wobble is added to the phase, so dividing by fm makes dev the true swing in Hz: the
        // pitch moves between 1195 and 1305 Hz.
        const double ph = 2 * kPi * f0 * t + (dev / fm) * std::sin(2 * kPi * fm * t);
        // 1.5 Hz and 4 Hz complete 3 and 8 cycles in 2 s. A new rate must be a multiple of 0.5 Hz
        // or the loop will click.
        const double am = 0.75 + 0.15 * std::sin(2 * kPi * 1.5 * t) + 0.1 * std::sin(2 * kPi * 4 * t + 1);
        b[i] = am * (0.55 * hiss[i] + 0.25 * bright[i] + 0.28 * std::sin(ph) + 0.08 * std::sin(2 * ph));
    }
    filterLoop(b, "hp", 200);
    removeDcLoop(b);
    normalise(b);
    return b;
}

// A mallet-like note: a few harmonics, each dying away faster than the last.
void bellNote(Buffer& b, double at, double f, double gain, double decay) {
    // Five decay times take the fundamental below 1 percent before the note is cut.
    addPulse(b, at, decay * 5, false, [=](double tau) {
        const double attack = std::min(tau / 0.004, 1.0);
        double v = 0;
        const double amps[4] = {1.0, 0.45, 0.22, 0.1};
        for (int h = 0; h < 4; ++h)
            v += amps[h] * std::sin(2 * kPi * f * (h + 1) * tau) * std::exp(-tau * (h + 1) / decay);
        return gain * attack * v;
    });
}

Buffer levelComplete() {
    Buffer b(samples(1.9), 0.0);
    const double notes[4] = {523.25, 659.26, 783.99, 1046.5};  // C E G C
    for (int i = 0; i < 4; ++i) bellNote(b, 0.11 * i, notes[i], 0.8, 0.25);
    const double chord[4] = {1046.5, 1318.5, 1568.0, 523.25};
    // The chord enters while the four rising notes are still ringing; addPulse drops whatever runs
    // past the buffer.
    for (double f : chord) bellNote(b, 0.46, f, 0.5, 0.55);
    bellNote(b, 0.46, 261.63, 0.5, 0.6);
    reverb(b, 0.22, 0.5);
    fadeEdges(b, 0.0005, 0.3);
    normalise(b);
    return b;
}

Buffer gameOver() {
    // Pitch and start time of each note. Each step falls a semitone, and 0.32 s notes started 0.36
    // s apart leave a short gap.
    const double steps[4][2] = {{392.0, 0.0}, {369.99, 0.36}, {349.23, 0.72}, {329.63, 1.08}};
    Buffer b(samples(2.3), 0.0);
    for (int s = 0; s < 4; ++s) {
        const double f0 = steps[s][0], at = steps[s][1];
        const bool last = s == 3;
        const double len = last ? 1.05 : 0.32;
        double phase = 0;
        addPulse(b, at, len, false, [&](double tau) {
            double f = f0;
            // Only the last note has vibrato, eased in over 0.2 s, and from 0.45 s it slides down,
            // reaching 6 percent at its end.
            if (last) f *= (1 + 0.012 * std::sin(2 * kPi * 5.5 * tau) * std::min(tau / 0.2, 1.0)) *
                           (1 - 0.06 * std::max(0.0, tau - 0.45) / 0.6);
            phase += f / kRate;
            // The "wah": brightness opens after the attack and closes again.
            const double open = std::min(tau / 0.08, 1.0) * std::exp(-tau / (last ? 0.6 : 0.25));
            double v = 0;
            for (int h = 1; h <= 10; ++h)
                v += std::sin(2 * kPi * phase * h) / h * std::exp(-(h - 1) / (0.6 + 4.0 * open));
            // tau stays below len within addPulse, so the release factor never turns negative.
            const double env = std::min(tau / 0.015, 1.0) * std::min((len - tau) / 0.06, 1.0);
            return 0.6 * env * v;
        });
    }
    filter(b, "lp", 3000);
    reverb(b, 0.15, 0.3);
    fadeEdges(b, 0.0005, 0.2);
    normalise(b);
    return b;
}

// ---- output -----------------------------------------------------------------

void put16(std::ofstream& o, uint16_t v) {
    // Low byte first, as WAV requires, whatever the byte order of the machine.
    const char c[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    o.write(c, 2);
}
void put32(std::ofstream& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool writeWav(const std::string& path, const Buffer& b) {
    std::ofstream o(path, std::ios::binary);
    if (!o) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(b.size() * 2);
    o.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 44 header bytes in total minus 8 is 36.
    put32(o, 36 + dataBytes);
    o.write("WAVEfmt ", 8);
    put32(o, 16);
    put16(o, 1);  // PCM
    put16(o, 1);  // mono
    put32(o, kRate);
    put32(o, kRate * 2);
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, dataBytes);
    for (double v : b) {
        // Clamping first keeps the value within 16 bits. A normalised peak of 0.891 becomes 29204.
        const long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put16(o, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    return static_cast<bool>(o);
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Options come strictly in pairs, so a final flag without a value is rejected here as
        // well. A repeated flag keeps its last value, and unknown flags are stored but not used.
        if (a.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::fprintf(stderr, "gen_sounds: bad argument '%s'\nusage: gen_sounds --out DIR [--manifest FILE]\n",
                         a.c_str());
            return 2;
        }
        opt[a] = argv[++i];
    }
    if (!opt.count("--out")) {
        std::fprintf(stderr, "gen_sounds: missing --out\nusage: gen_sounds --out DIR [--manifest FILE]\n");
        return 2;
    }
    const std::string out = opt["--out"];
    std::error_code ec;
    // An error here is not reported by itself; it shows when the files cannot be opened.
    std::filesystem::create_directories(out, ec);

    // The order here is also the order of the manifest.
    const std::vector<std::pair<std::string, std::function<Buffer()>>> sounds = {
        {"engine_loop", engineLoop},
        {"engine_start", engineStart},
        {"crash", crash},
        {"horn", horn},
        {"light_switch", [] { return tick(0.12, 606, {{0.0, 1.0}, {0.018, 0.55}}, 2100, 5000); }},
        {"reverse_beeper", reverseBeeper},
        {"skid", skid},
        {"level_complete", levelComplete},
        {"game_over", gameOver},
        {"click", [] { return tick(0.06, 707, {{0.0, 1.0}}, 1600, 7000); }},
    };
    int failed = 0;
    std::vector<std::string> written;
    for (const auto& [name, make] : sounds) {
        const std::string path = out + "/" + name + ".wav";
        // A failed file does not stop the others, but it makes the exit code 1. Usage errors
        // return 2.
        if (!writeWav(path, make())) {
            std::fprintf(stderr, "gen_sounds: cannot write '%s'\n", path.c_str());
            ++failed;
        } else {
            // Manifest entries always carry the Sounds/ prefix and no extension, whatever --out
            // says.
            written.push_back("Sounds/" + name);
        }
    }
    // Written only when every sound succeeded, so the manifest cannot list one that failed.
    if (!failed && opt.count("--manifest")) {
        std::ofstream m(opt["--manifest"]);
        for (const auto& w : written) m << w << "\n";
        if (!m) {
            std::fprintf(stderr, "gen_sounds: cannot write manifest '%s'\n", opt["--manifest"].c_str());
            ++failed;
        }
    }
    std::printf("gen_sounds: %zu sounds written to %s\n", written.size(), out.c_str());
    return failed ? 1 : 0;
}
