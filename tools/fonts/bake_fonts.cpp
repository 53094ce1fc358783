// Bakes the distance-field glyph atlas of a font at build time, so the game
// starts with every printable Latin-1 glyph ready instead of rendering each
// one the first time a text shows it. Glyphs outside the set are still baked
// by the game when first needed.
//   bake_fonts --font FILE.ttf --out FILE.atlas [--font ... --out ...]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/FontAtlas.h"

namespace {

bool bake(const std::string& ttf, const std::string& out) {
    std::ifstream in(ttf, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    eng::FontAtlas atlas;
    if (data.empty() || !atlas.load(std::move(data))) {
        std::fprintf(stderr, "bake_fonts: cannot read the font %s\n", ttf.c_str());
        return false;
    }
    for (uint32_t cp = 32; cp < 127; ++cp) atlas.glyph(cp);
    for (uint32_t cp = 160; cp < 256; ++cp) atlas.glyph(cp);
    atlas.glyph(0xFFFD);
    const std::vector<uint8_t> bytes = atlas.saveBaked();
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!o) {
        std::fprintf(stderr, "bake_fonts: cannot write %s\n", out.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string font;
    int baked = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i], val = argv[i + 1];
        if (opt == "--font") {
            font = val;
        } else if (opt == "--out" && !font.empty()) {
            if (!bake(font, val)) return 1;
            ++baked;
            font.clear();
        } else {
            std::fprintf(stderr, "usage: bake_fonts --font FILE.ttf --out FILE.atlas ...\n");
            return 2;
        }
    }
    return baked > 0 ? 0 : 2;
}
