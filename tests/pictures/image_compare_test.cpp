// The picture compare: what it forgives and what it catches.
#include <gtest/gtest.h>

#include <functional>

#include "support/HeadlessFixture.h"
#include "support/ImageCompare.h"

using namespace testing_support;

namespace {

// Draws small synthetic screens, alters a copy and checks whether the comparison accepts or
// rejects the change. The same pictures then go through shrinking and PNG files, to cover the
// steps the picture tests build on. The pixel buffer is four bytes per pixel with alpha at 255.
Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = r, img.rgba[i + 1] = g, img.rgba[i + 2] = b, img.rgba[i + 3] = 255;
    return img;
}

// Nothing is clipped here, so the rectangle must lie inside the image.
void fill(Image& img, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            uint8_t* p = img.at(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
}

// A small "screen": dark backdrop, a panel and a green button on it.
Image screen() {
    Image img = solid(320, 180, 29, 36, 48);
    fill(img, 60, 30, 200, 120, 60, 70, 90);
    fill(img, 130, 110, 60, 24, 63, 191, 95);
    return img;
}

TEST(ImageCompare, ForgivesNoiseAndEdgeJitterCatchesAChangedButton) {
    struct Case {
        const char* what;
        std::function<void(Image&)> change;
        bool same;
    };
    const Case cases[] = {
        {"identical", [](Image&) {}, true},
        {"colour noise of a few levels",
         [](Image& img) {
             // i / 4 is the pixel index, so green shifts by -3 to +3 in a repeating pattern. The
             // screen's greens run from 36 to 191, so no value wraps around.
             for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i + 1] = uint8_t(img.rgba[i + 1] + (i / 4 % 7) - 3);
         },
         true},
        {"button edge one pixel to the right", [](Image& img) { fill(img, 190, 110, 1, 24, 63, 191, 95); }, true},
        {"button one pixel lower", [](Image& img) {
             // The button covers rows 110 to 133. Repainting row 110 as panel and row 134 as
             // button moves it down by one.
             fill(img, 130, 110, 60, 1, 60, 70, 90);
             fill(img, 130, 134, 60, 1, 63, 191, 95);
         }, true},
        {"button turned red", [](Image& img) { fill(img, 130, 110, 60, 24, 224, 72, 72); }, false},
        {"button gone", [](Image& img) { fill(img, 130, 110, 60, 24, 60, 70, 90); }, false},
        {"button moved by its width", [](Image& img) {
             fill(img, 130, 110, 60, 24, 60, 70, 90);
             fill(img, 70, 110, 60, 24, 63, 191, 95);
         }, false},
        {"a small label darker", [](Image& img) { fill(img, 140, 118, 20, 8, 20, 90, 40); }, false},
    };
    const Image ref = screen();
    for (const Case& c : cases) {
        Image now = ref;
        c.change(now);
        Image diff;
        CompareResult r = compareImages(ref, now, {}, &diff);
        EXPECT_EQ(r.same, c.same) << c.what << ": " << r.summary;
        // The difference image is filled even when the pictures match, and its size must be right
        // before a pixel is read from it.
        ASSERT_EQ(diff.width, ref.width);
        // The difference image marks differing pixels red and nothing outside the change.
        if (!c.same) {
            EXPECT_GT(r.differentPixels, 0) << c.what;
            // Pixel (5, 5) is backdrop; the panel starts at (60, 30) and the rejected changes stay
            // within it.
            const uint8_t* outside = diff.at(5, 5);
            EXPECT_FALSE(outside[0] > 200 && outside[1] < 60) << c.what;
        }
    }
}

TEST(ImageCompare, RedMarksExactlyTheChangedArea) {
    Image ref = screen(), now = screen();
    fill(now, 130, 110, 60, 24, 224, 72, 72);
    Image diff;
    CompareResult r = compareImages(ref, now, {}, &diff);
    EXPECT_FALSE(r.same);
    // This red occurs nowhere in the reference, so the one-pixel shift allowance cannot excuse the
    // button's border: all 1440 pixels count.
    EXPECT_EQ(r.differentPixels, 60 * 24);
    const uint8_t* in = diff.at(150, 120);
    EXPECT_GT(in[0], 200);
    EXPECT_LT(in[1], 60);
}

TEST(ImageCompare, SizeMismatchFilesAndShrink) {
    Image a = screen();
    CompareResult r = compareImages(a, solid(160, 90, 0, 0, 0));
    EXPECT_FALSE(r.same);
    EXPECT_TRUE(r.sizeMismatch);
    EXPECT_NE(r.summary.find("160x90"), std::string::npos);

    // Shrinking averages blocks: a 2x2 black and white checker becomes mid grey.
    Image c = solid(4, 2, 0, 0, 0);
    fill(c, 1, 0, 1, 1, 255, 255, 255);
    fill(c, 0, 1, 1, 1, 255, 255, 255);
    Image s = shrink(c, 2);
    ASSERT_EQ(s.width, 2);
    ASSERT_EQ(s.height, 1);
    // Two of the four pixels are white: 510 / 4 = 127.5, rounded up to 128. The right block is all
    // black.
    EXPECT_EQ(s.at(0, 0)[0], 128);
    EXPECT_EQ(s.at(1, 0)[0], 0);

    std::string dir = tempDir("image-compare");
    ASSERT_TRUE(savePng(dir + "/a.png", a));
    Image changed = a;
    fill(changed, 130, 110, 60, 24, 224, 72, 72);
    ASSERT_TRUE(savePng(dir + "/b.png", changed));
    EXPECT_TRUE(comparePngFiles(dir + "/a.png", dir + "/a.png").same);
    CompareResult f = comparePngFiles(dir + "/a.png", dir + "/b.png", {}, dir + "/diff.png");
    EXPECT_FALSE(f.same);
    Image diff;
    EXPECT_TRUE(loadPng(dir + "/diff.png", diff));
    EXPECT_EQ(diff.width, 320);

    std::string err;
    Image none;
    EXPECT_FALSE(loadPng(dir + "/missing.png", none, &err));
    EXPECT_NE(err.find("missing.png"), std::string::npos);
    // An unreadable picture counts as different, so a missing file cannot pass as a match.
    EXPECT_FALSE(comparePngFiles(dir + "/missing.png", dir + "/a.png").same);
}

}  // namespace
