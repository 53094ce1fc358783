#pragma once
// Signed-distance glyph atlas of one TrueType font, baked on demand, and the
// text layout shared by text meshes, canvas texts and GUI labels. One bake
// size serves every text size: the distance field stays sharp when scaled.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

struct Glyph {
    // Quad relative to the pen on the baseline, in bake pixels (y down).
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;
    bool visible = false;  // has a bitmap (space has none)
};

class FontAtlas {
public:
    static constexpr int kBakeSize = 40;  // em size of the field, pixels
    static constexpr int kPadding = 6;    // distance range each side, pixels
    static constexpr int kAtlasSize = 1024;
    static constexpr float kEdge = 180.f / 255.f;  // field value on the outline

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    bool load(std::vector<uint8_t> ttf);
    bool loaded() const { return loaded_; }

    // Glyphs baked ahead (at build time) for the loaded font: the file
    // written by saveBaked. Refused, leaving the atlas as it was, when it was
    // baked from other font data or other sizes, or is damaged.
    bool loadBaked(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> saveBaked() const;

    const Glyph& glyph(uint32_t codepoint);
    float kerning(uint32_t a, uint32_t b);  // bake pixels
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }

    // R8 pixels, kAtlasSize wide, of the rows in use so far (those below
    // were never written: nothing samples them); rows [dirtyBegin, dirtyEnd)
    // changed since markClean.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    int rows() const { return int(pixels_.size() / kAtlasSize); }
    bool dirty() const { return dirtyEnd_ > dirtyBegin_; }
    int dirtyBegin() const { return dirtyBegin_; }
    int dirtyEnd() const { return dirtyEnd_; }
    void markClean() { dirtyBegin_ = dirtyEnd_ = 0; }
    unsigned long long generation() const { return generation_; }  // bumped when the atlas restarts

private:
    void holdRows(int n);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool loaded_ = false;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0, scale_ = 1;
    uint64_t fontHash_ = 0;  // of the TrueType data, ties a baked file to it
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::vector<uint8_t> pixels_;
    int penX_ = 1, penY_ = 1, rowH_ = 0;
    int dirtyBegin_ = 0, dirtyEnd_ = 0;
    unsigned long long generation_ = 1;
};

struct TextQuad {
    Vec2 p0, p1;    // top-left and bottom-right, layout pixels (y down)
    Vec2 uv0, uv1;
};

struct TextLayout {
    std::vector<TextQuad> quads;
    Vec2 size{0, 0};  // of the laid-out block
    int lines = 0;
};

// Lays out UTF-8 text at `pixelSize` (em) from the block's top-left, lines
// aligned within the block (0 left, 1 centre, 2 right), wrapped at word
// boundaries when maxWidth > 0. '\n' breaks lines.
void layoutText(FontAtlas& font, const std::string& utf8, float pixelSize, int align, float maxWidth,
                TextLayout& out);

// Decodes one code point; invalid bytes read as U+FFFD.
uint32_t nextCodepoint(const std::string& s, size_t& i);

}  // namespace eng
