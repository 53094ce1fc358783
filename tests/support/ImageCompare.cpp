/*
 * Decodes picture files to RGBA, shrinks pictures by averaging blocks, and judges whether two of
 * them look alike. comparePngFiles loads both files through loadPng and passes them to
 * compareImages, which measures each pixel pair with colourDistance and searches the neighbourhood
 * when the pair is too far apart. The share of pixels still unmatched decides the verdict, and the
 * same pass paints the difference image when one is wanted.
 */
#include "support/ImageCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <stb_image.h>  // the implementation lives in the engine
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace testing_support {

namespace {
// At this limit an RGBA picture takes 16384 * 16384 * 4 bytes, which is 1 GiB and still fits an
// int.
constexpr int kMaxSide = 16384;
// 256 MiB, which also keeps the byte count within the int that stb_image takes.
constexpr long long kMaxFileBytes = 256ll << 20;

void say(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Luma and the two chroma axes of a colour over white, in [0, 1] units.
struct Yiq { double y, i, q; };
// Blending over white comes first: a channel of 55 at alpha 51 (0.2) becomes 255 - 200 * 0.2 =
// 215. At alpha 0 any colour turns white, so hidden colours of transparent pixels cannot count as
// a difference.
Yiq yiq(const uint8_t* p) {
    double a = p[3] / 255.0;
    double r = (255 + (p[0] - 255) * a) / 255.0, g = (255 + (p[1] - 255) * a) / 255.0,
           b = (255 + (p[2] - 255) * a) / 255.0;
    return {0.29889531 * r + 0.58662247 * g + 0.11448223 * b, 0.59597799 * r - 0.27417610 * g - 0.32180189 * b,
            0.21147017 * r - 0.52261711 * g + 0.31114694 * b};
}
}  // namespace

bool loadPng(const std::string& path, Image& out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return say(error, "cannot read " + path), false;
    f.seekg(0, std::ios::end);
    long long size = f.tellg();
    // tellg gives -1 on failure, so this test catches that as well as an empty file.
    if (size <= 0 || size > kMaxFileBytes) return say(error, path + ": empty or too large"), false;
    f.seekg(0);
    std::string bytes(size_t(size), '\0');
    f.read(bytes.data(), size);
    int w = 0, h = 0, n = 0;
    // Reading just the header first lets the side limits refuse a huge picture before memory for
    // its pixels is allocated.
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h, &n))
        return say(error, path + ": not a picture"), false;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return say(error, path + ": size out of range"), false;
    // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count.
    // `out` is written only after this succeeds, so a failed load leaves it unchanged.
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h, &n, 4);
    if (!px) return say(error, path + ": " + stbi_failure_reason()), false;
    out.width = w;
    out.height = h;
    out.rgba.assign(px, px + size_t(w) * h * 4);
    stbi_image_free(px);
    return true;
}

bool savePng(const std::string& path, const Image& img) {
    if (img.empty()) return false;
    return stbi_write_png(path.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4) != 0;
}

Image shrink(const Image& img, int factor) {
    if (factor <= 1) return img;
    Image out;
    out.width = img.width / factor;
    // Whole division drops the remainder: 5 x 5 by 2 gives 2 x 2. A factor larger than a side
    // gives an empty picture, which savePng refuses and compareImages reports as a size mismatch.
    out.height = img.height / factor;
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    const int n = factor * factor;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    const uint8_t* p = img.at(x * factor + dx, y * factor + dy);
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            uint8_t* o = out.at(x, y);
            // Adding n / 2 rounds to nearest: with factor 2 a sum of 10 gives (10 + 2) / 4 = 3.
            // Colour is averaged without regard to alpha, so transparent pixels weigh as much as
            // opaque ones.
            for (int c = 0; c < 4; ++c) o[c] = uint8_t((sum[c] + n / 2) / n);
        }
    return out;
}

double colourDistance(const uint8_t* a, const uint8_t* b) {
    Yiq p = yiq(a), q = yiq(b);
    double dy = p.y - q.y, di = p.i - q.i, dq = p.q - q.q;
    // Weights of the luma and chroma axes; black against white comes out at 1.
    double d = 0.5053 * dy * dy + 0.299 * di * di + 0.1957 * dq * dq;
    // Dividing by the luma weight makes a grey step equal its share of the range: 51 levels give
    // 0.2. The cap is needed because strong chroma can pass 1, as red against cyan does at about
    // 1.035.
    return std::min(1.0, std::sqrt(d / 0.5053));
}

CompareResult compareImages(const Image& expected, const Image& actual, const CompareOptions& opt, Image* diff) {
    CompareResult r;
    char line[256];
    // Two empty pictures also end here and are never the same; past this point W * H is above
    // zero, so the division for the fraction is sound.
    if (expected.width != actual.width || expected.height != actual.height || expected.empty()) {
        r.sizeMismatch = true;
        std::snprintf(line, sizeof line, "size %dx%d, expected %dx%d", actual.width, actual.height, expected.width,
                      expected.height);
        r.summary = line;
        if (diff) *diff = actual;
        return r;
    }
    // A negative tolerance counts as 0, where nearMatch looks at the same position only and
    // forgives nothing.
    const int W = expected.width, H = expected.height, s = std::max(0, opt.shiftTolerance);
    // Is there a pixel near (x, y) in `other` within the threshold of `p`?
    auto nearMatch = [&](const uint8_t* p, const Image& other, int x, int y) {
        // The window is clipped to the picture: with a tolerance of 1 the corner (0, 0) has four
        // candidates instead of nine.
        for (int yy = std::max(0, y - s); yy <= std::min(H - 1, y + s); ++yy)
            for (int xx = std::max(0, x - s); xx <= std::min(W - 1, x + s); ++xx)
                if (colourDistance(p, other.at(xx, yy)) <= opt.pixelThreshold) return true;
        return false;
    };
    if (diff) {
        diff->width = W;
        diff->height = H;
        diff->rgba.assign(size_t(W) * H * 4, 255);
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* e = expected.at(x, y);
            const uint8_t* a = actual.at(x, y);
            double d = colourDistance(e, a);
            // Taken before any forgiveness, so pictures that count as the same can still report a
            // large distance.
            r.maxDistance = std::max(r.maxDistance, d);
            // Both ways: an edge that moved is matched nearby in either picture.
            bool differs = d > opt.pixelThreshold && !(nearMatch(a, expected, x, y) && nearMatch(e, actual, x, y));
            // A black dot on white found only in `actual` is counted: the expected white has a
            // match beside the dot, but the black has none in `expected`.
            if (differs) ++r.differentPixels;
            if (diff) {
                uint8_t* o = diff->at(x, y);
                if (differs) {
                    o[0] = 230, o[1] = 30, o[2] = 30;
                } else {
                    // Keeps a quarter of the contrast: black becomes 191 and white stays 255, so
                    // the red pixels stand out.
                    uint8_t grey = uint8_t(255 - (255 - 255 * yiq(e).y) * 0.25);
                    o[0] = o[1] = o[2] = grey;
                }
                o[3] = 255;
            }
        }
    r.differentFraction = double(r.differentPixels) / (double(W) * H);
    // The limit is inclusive: 0.002 of 10000 pixels allows 20.
    r.same = r.differentFraction <= opt.maxDifferentFraction;
    std::snprintf(line, sizeof line, "%lld of %d pixels differ (%.3f %%, allowed %.3f %%), largest distance %.3f",
                  r.differentPixels, W * H, 100 * r.differentFraction, 100 * opt.maxDifferentFraction, r.maxDistance);
    r.summary = line;
    return r;
}

CompareResult comparePngFiles(const std::string& expectedPath, const std::string& actualPath, const CompareOptions& opt,
                              const std::string& diffPath) {
    Image e, a;
    std::string err;
    CompareResult r;
    // Loading stops at the first failure, so when both files are bad the summary names the
    // expected one. `same` keeps its false default.
    if (!loadPng(expectedPath, e, &err) || !loadPng(actualPath, a, &err)) {
        r.summary = err;
        return r;
    }
    Image d;
    r = compareImages(e, a, opt, diffPath.empty() ? nullptr : &d);
    // savePng runs only on a difference with a path given. On a size mismatch the file holds the
    // actual picture, as compareImages put it there.
    if (!r.same && !diffPath.empty() && !savePng(diffPath, d)) r.summary += "; cannot write " + diffPath;
    return r;
}

}  // namespace testing_support
