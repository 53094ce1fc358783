#pragma once
// Pictures for tests: read and write PNGs, shrink them, and compare two of
// them the way a player would see them — small colour noise and one-pixel
// edge jitter of the software rasteriser pass, a moved, recoloured or missing
// button does not. A failed compare can write a difference image.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top down, 4 bytes a pixel
    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
};

// False (with the reason in *error) when the file is missing, not a PNG, or
// larger than 16384 pixels a side.
bool loadPng(const std::string& path, Image& out, std::string* error = nullptr);
bool savePng(const std::string& path, const Image& img);

// Box-filter shrink by a whole factor (1 returns a copy); a partial last
// row or column is dropped.
Image shrink(const Image& img, int factor);

struct CompareOptions {
    // Perceptual colour distance (0 = same, 1 = black against white) above
    // which a pixel differs. 0.1 is well below what an eye notices on a button.
    double pixelThreshold = 0.1;
    // A differing pixel is forgiven when a pixel within this many pixels in
    // the other picture matches it (edges that moved by a pixel).
    int shiftTolerance = 1;
    // Share of differing pixels the pictures may have and still count as the same.
    double maxDifferentFraction = 0.002;
};

struct CompareResult {
    bool same = false;
    bool sizeMismatch = false;
    long long differentPixels = 0;
    double differentFraction = 0;
    double maxDistance = 0;
    std::string summary;  // one line for a test failure
};

// Compares `actual` with `expected`. When `diff` is given it receives a
// difference image: the expected picture greyed and faded, differing pixels red.
CompareResult compareImages(const Image& expected, const Image& actual, const CompareOptions& opt = {},
                            Image* diff = nullptr);

// Files: loads both (a missing file fails with a reason), compares, and on a
// difference writes the difference image to `diffPath` (when not empty).
CompareResult comparePngFiles(const std::string& expectedPath, const std::string& actualPath,
                              const CompareOptions& opt = {}, const std::string& diffPath = "");

// Perceptual distance of two colours in [0, 1] (luma weighted most, then the
// two chroma axes; alpha blended over white first).
double colourDistance(const uint8_t* a, const uint8_t* b);

}  // namespace testing_support
