// Checks what the generators left in the asset root: every picture the game
// loads by path is there and decodes, every generated file is well formed,
// and the sounds are normalised, unclipped and (for loops) seamless.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The asset root comes from the build as a macro, and every path below is appended after a slash,
// so it is expected without a trailing one.
const std::string kRoot = HAULER_TEST_ASSET_ROOT;

// Turns a manifest-style name such as "Sounds/horn" plus ".wav" into a file path under the
// resources folder; the extension must bring its own dot.
std::string resource(const std::string& path, const char* ext) {
    return kRoot + "/resources/" + path + ext;
}

// Returns one entry per non-empty line. A file that cannot be opened gives an empty list rather
// than an error, so callers must notice missing entries themselves.
std::vector<std::string> readManifest(const char* file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The pictures the game code loads by fixed path (scene data may use more).
std::vector<std::string> gameLoadedSprites() {
    std::vector<std::string> p = {"2D/GamePlay/Race",  "2D/GamePlay/Race1", "2D/GamePlay/Break",
                                  "2D/GamePlay/Break1", "2D/GamePlay/Gear1", "2D/GamePlay/Gear2",
                                  "2D/GamePlay/Gear3",  "2D/GamePlay/EngineOn"};
    for (int n = 0; n <= 20; ++n) p.push_back("2D/LevelSelection/Levels Text/l" + std::to_string(n));
    // Each level is listed under two names, the second with a literal 0 in front rather than
    // padding to two digits: level 7 gives "7" and "07", level 10 gives "10" and "010".
    for (int n = 1; n <= 20; ++n) {
        p.push_back("2D/LevelSelection/Levels/" + std::to_string(n));
        p.push_back("2D/LevelSelection/Levels/0" + std::to_string(n));
    }
    return p;
}

struct Decoded {
    int w = 0, h = 0, channels = 0;
    bool ok = false;
};

Decoded decodePng(const std::string& file) {
    Decoded d;
    // Asking for 0 channels keeps the file's own count, so the tests can tell a stored alpha
    // channel from one added by conversion.
    unsigned char* px = stbi_load(file.c_str(), &d.w, &d.h, &d.channels, 0);
    d.ok = px != nullptr;
    // Only the size and channel count are kept, so the pixels are released here; freeing null
    // after a failed decode is harmless.
    stbi_image_free(px);
    return d;
}

// An empty error means the chunks were walked to the end and a fmt chunk was found. It does not
// promise samples, so tests check their count separately.
struct Wav {
    std::string error;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
    // The top byte is widened to unsigned before the shift, because 0x80 or more shifted by 24
    // would not fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Walks the RIFF chunks in file order, so chunks other than fmt and data are skipped. A missing
// file reads as zero bytes and is reported as not RIFF/WAVE.
Wav readWav(const std::string& file) {
    Wav w;
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        w.error = "not a RIFF/WAVE file";
        return w;
    }
    bool haveFmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const uint32_t size = le32(b, at + 4);
        if (at + 8 + size > b.size()) {
            w.error = "chunk '" + id + "' runs past the end";
            return w;
        }
        // The 16-byte minimum keeps the furthest read, bits at payload offset 14, inside the
        // chunk.
        if (id == "fmt " && size >= 16) {
            w.format = le16(b, at + 8);
            w.channels = le16(b, at + 10);
            w.rate = le32(b, at + 12);
            w.bits = le16(b, at + 22);
            haveFmt = true;
        } else if (id == "data") {
            // Data is always taken as 16-bit little-endian, whatever fmt says; an odd last byte is
            // dropped.
            for (size_t i = 0; i + 1 < size; i += 2)
                w.samples.push_back(static_cast<int16_t>(le16(b, at + 8 + i)));
        }
        // Chunks are padded to even length but the size field omits the pad: a size of 5 advances
        // 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    if (!haveFmt) w.error = "no fmt chunk";
    return w;
}

TEST(GeneratedAssets, PicturesTheGameLoadsByPathExistAndDecode) {
    for (const auto& path : gameLoadedSprites()) {
        SCOPED_TRACE(path);
        Decoded d = decodePng(resource(path, ".png"));
        ASSERT_TRUE(d.ok) << stbi_failure_reason();
        EXPECT_EQ(d.channels, 4);
        // The shorter side decides, so a 100 by 60 picture fails.
        EXPECT_GE(std::min(d.w, d.h), 64);
    }
}

TEST(GeneratedAssets, EveryGeneratedSpriteDecodesAndPressedMatchesIdle) {
    const auto paths = readManifest(HAULER_TEST_SPRITE_MANIFEST);
    // The fixed list has 69 names, so the manifest needs at least 70; a missing or empty one stops
    // here.
    ASSERT_GT(paths.size(), gameLoadedSprites().size());
    const std::set<std::string> listed(paths.begin(), paths.end());
    for (const auto& p : gameLoadedSprites()) EXPECT_TRUE(listed.count(p)) << p << " not generated";
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        Decoded d = decodePng(resource(path, ".png"));
        ASSERT_TRUE(d.ok) << stbi_failure_reason();
        EXPECT_EQ(d.channels, 4);
        const std::string suffix = "_pressed";
        // The length test comes first because the unsigned subtraction would wrap on shorter
        // names.
        if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
            Decoded idle = decodePng(resource(path.substr(0, path.size() - suffix.size()), ".png"));
            ASSERT_TRUE(idle.ok);
            EXPECT_EQ(idle.w, d.w);
            EXPECT_EQ(idle.h, d.h);
        }
    }
}

TEST(GeneratedAssets, SoundsAreMonoPcmNormalisedAndNeverClip) {
    const auto names = readManifest(HAULER_TEST_SOUND_MANIFEST);
    const std::set<std::string> listed(names.begin(), names.end());
    for (const char* required : {"engine_loop", "engine_start", "crash", "horn", "light_switch",
                                 "reverse_beeper", "skid", "level_complete", "game_over", "click"})
        EXPECT_TRUE(listed.count(std::string("Sounds/") + required)) << required << " not generated";
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        Wav w = readWav(resource(name, ".wav"));
        ASSERT_EQ(w.error, "");
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 44100u);
        EXPECT_EQ(w.bits, 16);
        ASSERT_GT(w.samples.size(), 1000u);
        int peak = 0;
        // Widening to int lets -32768 give 32768, which the check below then counts as clipping.
        for (int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_LT(peak, 32767) << "clips";
        const double dbfs = 20 * std::log10(peak / 32767.0);
        // Accepts peaks from about 27570 to 30934, with 29204 being -1 dBFS. Silence gives minus
        // infinity and fails.
        EXPECT_NEAR(dbfs, -1.0, 0.5);
    }
}

TEST(GeneratedAssets, LoopsJoinWithoutAClick) {
    for (const char* name : {"engine_loop", "reverse_beeper", "skid"}) {
        SCOPED_TRACE(name);
        Wav w = readWav(resource(std::string("Sounds/") + name, ".wav"));
        ASSERT_EQ(w.error, "");
        ASSERT_GT(w.samples.size(), 2u);
        // The wrap from the last sample to the first must be no bigger a step
        // than the steps inside the clip.
        std::vector<int> steps;
        for (size_t i = 1; i < w.samples.size(); ++i) steps.push_back(std::abs(w.samples[i] - w.samples[i - 1]));
        std::sort(steps.begin(), steps.end());
        // The 99th percentile is used instead of the maximum so that a few sharp jumps inside the
        // clip cannot excuse a bad join. With 44100 samples there are 44099 steps and index 43658
        // is picked, leaving 440 above it.
        const int typicalLarge = steps[steps.size() * 99 / 100];
        const int wrap = std::abs(w.samples.front() - w.samples.back());
        EXPECT_LE(wrap, typicalLarge);
    }
}

TEST(GeneratedAssets, FontsAreCopiedIntoTheAssetRoot) {
    for (const char* f : {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"}) {
        const std::filesystem::path p = kRoot + "/fonts/" + f;
        // This must stop the test on failure, since file_size throws for a missing file.
        ASSERT_TRUE(std::filesystem::exists(p)) << p;
        EXPECT_GT(std::filesystem::file_size(p), 10000u) << p;
    }
}

}  // namespace
