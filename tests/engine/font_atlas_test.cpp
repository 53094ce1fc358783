// The glyph atlas baked at build time: the game takes it as if it had baked
// the glyphs itself, and refuses one that does not belong to its font.
#include <gtest/gtest.h>

#include "engine/core/Assets.h"
#include "engine/render/FontAtlas.h"

using namespace eng;

namespace {

std::vector<uint8_t> fontBytes(const char* name) {
    std::string bytes;
    EXPECT_TRUE(Resources::readFile(std::string(HAULER_TEST_ASSETS) + "/fonts/" + name, bytes)) << name;
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(FontAtlas, TheBuildsBakedAtlasMatchesBakingAtRunTime) {
    std::string baked;
    ASSERT_TRUE(Resources::readFile(std::string(HAULER_TEST_ASSETS) + "/fonts/DejaVuSans-Bold.atlas", baked));
    FontAtlas fresh, shipped;
    ASSERT_TRUE(fresh.load(fontBytes("DejaVuSans-Bold.ttf")));
    ASSERT_TRUE(shipped.load(fontBytes("DejaVuSans-Bold.ttf")));
    ASSERT_TRUE(shipped.loadBaked({baked.begin(), baked.end()}));
    for (uint32_t cp : {uint32_t('A'), uint32_t('g'), uint32_t(' '), uint32_t('5'), 0xE9u}) {
        const Glyph a = fresh.glyph(cp), b = shipped.glyph(cp);
        EXPECT_EQ(a.visible, b.visible) << cp;
        EXPECT_FLOAT_EQ(a.advance, b.advance) << cp;
        EXPECT_FLOAT_EQ(a.x1 - a.x0, b.x1 - b.x0) << cp;
        if (!a.visible) continue;
        // The same field, wherever each atlas put it.
        const int ax = int(a.u0 * FontAtlas::kAtlasSize), ay = int(a.v0 * FontAtlas::kAtlasSize);
        const int bx = int(b.u0 * FontAtlas::kAtlasSize), by = int(b.v0 * FontAtlas::kAtlasSize);
        for (int y = 0; y < int(a.y1 - a.y0); ++y)
            for (int x = 0; x < int(a.x1 - a.x0); ++x)
                ASSERT_EQ(fresh.pixels()[size_t(ay + y) * FontAtlas::kAtlasSize + ax + x],
                          shipped.pixels()[size_t(by + y) * FontAtlas::kAtlasSize + bx + x])
                    << cp;
    }
    // Only the rows in use are held, and as many go up to the GPU.
    EXPECT_LT(shipped.rows(), FontAtlas::kAtlasSize / 2);
    EXPECT_EQ(shipped.dirtyEnd(), shipped.rows());
    // A glyph outside the baked set is still baked when first asked for,
    // with the empty rows around it.
    shipped.markClean();
    const Glyph& zhe = shipped.glyph(0x416);  // Cyrillic Zhe
    EXPECT_TRUE(zhe.visible);
    EXPECT_LT(shipped.dirtyBegin(), int(zhe.v0 * FontAtlas::kAtlasSize));
    EXPECT_GT(shipped.dirtyEnd(), int(zhe.v1 * FontAtlas::kAtlasSize));
    EXPECT_LE(shipped.dirtyEnd(), shipped.rows());
}

TEST(FontAtlas, ABakedAtlasOfAnotherFontOrDamagedIsRefused) {
    std::string baked;
    ASSERT_TRUE(Resources::readFile(std::string(HAULER_TEST_ASSETS) + "/fonts/DejaVuSans-Bold.atlas", baked));
    std::vector<uint8_t> good(baked.begin(), baked.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* font;
    };
    std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(good.size() / 2));
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> hugeCount = good;
    for (int i = 0; i < 4; ++i) hugeCount[8 + 8 + 24 + i] = 0xff;
    const Case cases[] = {
        {"another font", good, "DejaVuSans.ttf"},
        {"cut short", cut, "DejaVuSans-Bold.ttf"},
        {"not an atlas", badMagic, "DejaVuSans-Bold.ttf"},
        {"absurd glyph count", hugeCount, "DejaVuSans-Bold.ttf"},
        {"empty", {}, "DejaVuSans-Bold.ttf"},
    };
    for (const Case& c : cases) {
        FontAtlas f;
        ASSERT_TRUE(f.load(fontBytes(c.font)));
        EXPECT_FALSE(f.loadBaked(c.bytes)) << c.what;
        EXPECT_TRUE(f.glyph('A').visible) << c.what;  // baking on demand still works
    }
}
