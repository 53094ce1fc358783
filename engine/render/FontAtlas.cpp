/*
 * Bakes glyphs on demand into one growing distance-field image and lays out text as quads that
 * sample it. load must succeed before glyph, kerning or loadBaked give real results. layoutText
 * fetches glyphs as it measures, so laying out text can change the atlas. Changed rows gather in a
 * dirty range, and the generation number rises whenever older texture coordinates stop being
 * valid. saveBaked and loadBaked turn the atlas into bytes and back, tied to a hash of the font's
 * data.
 */
#include "engine/render/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Kept private to this file so no other user of the header can clash with it.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace eng {

struct FontAtlas::Impl {
    // info keeps pointers into these bytes, so they must stay in place for as long as it is used.
    std::vector<uint8_t> data;
    stbtt_fontinfo info{};
    std::unordered_map<uint64_t, float> kern;
};

FontAtlas::FontAtlas() : impl_(std::make_unique<Impl>()) {}
FontAtlas::~FontAtlas() = default;

bool FontAtlas::load(std::vector<uint8_t> ttf) {
    impl_->data = std::move(ttf);
    loaded_ = false;
    if (impl_->data.empty()) return false;
    // Covers every byte of the font, so loadBaked can refuse an atlas that was baked from another
    // one.
    fontHash_ = 1469598103934665603ull;
    for (uint8_t b : impl_->data) fontHash_ = (fontHash_ ^ b) * 1099511628211ull;
    int offset = stbtt_GetFontOffsetForIndex(impl_->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, impl_->data.data(), offset)) return false;
    scale_ = stbtt_ScaleForMappingEmToPixels(&impl_->info, float(kBakeSize));
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    ascent_ = a * scale_;
    descent_ = d * scale_;
    lineGap_ = g * scale_;
    pixels_.clear();
    pixels_.shrink_to_fit();
    glyphs_.clear();
    impl_->kern.clear();
    // Starting at 1 leaves an empty row and column at the border for filtering.
    penX_ = penY_ = 1;
    rowH_ = 0;
    dirtyBegin_ = dirtyEnd_ = 0;
    ++generation_;
    loaded_ = true;
    return true;
}

// The reference lasts until the glyph table is next cleared, which another glyph call may do when
// the atlas is full; use it before asking for the next glyph.
const Glyph& FontAtlas::glyph(uint32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    if (!loaded_) return glyphs_[cp] = g;
    int index = stbtt_FindGlyphIndex(&impl_->info, int(cp));
    // A character the font lacks shares the '?' image. Excluding '?' itself ends the recursion,
    // and codes up to 32 stay out so that spaces and control characters never show as '?'.
    if (index == 0 && cp != '?' && cp > 32) return glyphs_[cp] = glyph('?');
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, index, &adv, &lsb);
    g.advance = adv * scale_;
    int w = 0, h = 0, xo = 0, yo = 0;
    // The outline lies at value 180 and the field falls to 0 at kPadding pixels outside it.
    unsigned char* bmp = stbtt_GetGlyphSDF(&impl_->info, scale_, index, kPadding, 180, 180.f / kPadding, &w, &h, &xo, &yo);
    if (bmp && w > 0 && h > 0) {
        // Glyphs fill rows left to right with a one-texel gap: after a row at 1 whose tallest
        // glyph is 40, the next starts at 42.
        if (penX_ + w + 1 > kAtlasSize) {
            penX_ = 1;
            penY_ += rowH_ + 1;
            rowH_ = 0;
        }
        if (penY_ + h + 1 > kAtlasSize) {
            // Full: start over; the renderer notices the new generation.
            std::fill(pixels_.begin(), pixels_.end(), 0);
            glyphs_.clear();
            penX_ = penY_ = 1;
            rowH_ = 0;
            ++generation_;
            dirtyBegin_ = 0;
            dirtyEnd_ = rows();
        }
        holdRows(penY_ + h + 1);
        for (int y = 0; y < h; ++y)
            std::memcpy(&pixels_[size_t(penY_ + y) * kAtlasSize + penX_], bmp + size_t(y) * w, size_t(w));
        // Offsets from the pen position on the baseline, y down, in bake-size pixels; layoutText
        // scales them.
        g.x0 = float(xo);
        g.y0 = float(yo);
        g.x1 = float(xo + w);
        g.y1 = float(yo + h);
        g.u0 = float(penX_) / kAtlasSize;
        g.v0 = float(penY_) / kAtlasSize;
        g.u1 = float(penX_ + w) / kAtlasSize;
        g.v1 = float(penY_ + h) / kAtlasSize;
        g.visible = true;
        // With the empty rows around it, which filtering reads at its edges.
        if (dirtyEnd_ <= dirtyBegin_) {
            dirtyBegin_ = penY_ - 1;
            dirtyEnd_ = penY_ + h + 1;
        } else {
            dirtyBegin_ = std::min(dirtyBegin_, penY_ - 1);
            dirtyEnd_ = std::max(dirtyEnd_, penY_ + h + 1);
        }
        penX_ += w + 1;
        rowH_ = std::max(rowH_, h);
    }
    if (bmp) stbtt_FreeSDF(bmp, nullptr);
    // Stored only now because a full atlas clears the table above. Glyphs with no image, such as a
    // space, are cached too, with just their advance.
    return glyphs_[cp] = g;
}

namespace {
constexpr char kBakedMagic[8] = {'H', 'F', 'A', 'T', 'L', 'A', 'S', '1'};
constexpr uint32_t kMaxBakedGlyphs = 65536;

struct Writer {
    std::vector<uint8_t> out;
    // Copies raw memory in the machine's own byte order, so T must be trivially copyable.
    template <class T> void put(const T& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof v);
    }
};
struct Reader {
    const std::vector<uint8_t>& in;
    size_t at = 0;
    template <class T> bool get(T& v) {
        // at never passes the end, so the subtraction cannot wrap; a failed read leaves it where
        // it was.
        if (in.size() - at < sizeof v) return false;
        std::memcpy(&v, in.data() + at, sizeof v);
        at += sizeof v;
        return true;
    }
};
}  // namespace

// The order and width of the fields here must match the reads in loadBaked.
std::vector<uint8_t> FontAtlas::saveBaked() const {
    Writer w;
    w.out.insert(w.out.end(), kBakedMagic, kBakedMagic + 8);
    w.put(fontHash_);
    w.put(int32_t(kBakeSize)), w.put(int32_t(kPadding)), w.put(int32_t(kAtlasSize));
    w.put(int32_t(penX_)), w.put(int32_t(penY_)), w.put(int32_t(rowH_));
    w.put(uint32_t(glyphs_.size()));
    for (auto& [cp, g] : glyphs_) {
        w.put(cp);
        for (float f : {g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.advance}) w.put(f);
        w.put(uint8_t(g.visible));
    }
    // Saves only the used rows and one blank: a pen at row 42 with height 30 gives 73.
    const int rows = std::min(this->rows(), penY_ + rowH_ + 1);
    w.put(int32_t(rows));
    w.out.insert(w.out.end(), pixels_.begin(), pixels_.begin() + ptrdiff_t(rows) * kAtlasSize);
    return w.out;
}

// Everything is parsed into locals and checked first, so a false return leaves the current atlas
// untouched.
bool FontAtlas::loadBaked(const std::vector<uint8_t>& bytes) {
    if (!loaded_ || bytes.size() < 8 || std::memcmp(bytes.data(), kBakedMagic, 8) != 0) return false;
    Reader r{bytes, 8};
    uint64_t hash = 0;
    int32_t bake = 0, pad = 0, size = 0, px = 0, py = 0, rh = 0, rows = 0;
    uint32_t n = 0;
    if (!r.get(hash) || hash != fontHash_ || !r.get(bake) || !r.get(pad) || !r.get(size) || bake != kBakeSize ||
        pad != kPadding || size != kAtlasSize || !r.get(px) || !r.get(py) || !r.get(rh) || !r.get(n) ||
        n > kMaxBakedGlyphs || px < 0 || py < 0 || rh < 0 || px > kAtlasSize || py + rh > kAtlasSize)
        return false;
    std::unordered_map<uint32_t, Glyph> glyphs;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t cp = 0;
        Glyph g;
        uint8_t vis = 0;
        if (!r.get(cp)) return false;
        for (float* f : {&g.x0, &g.y0, &g.x1, &g.y1, &g.u0, &g.v0, &g.u1, &g.v1, &g.advance})
            if (!r.get(*f) || !std::isfinite(*f)) return false;
        if (!r.get(vis)) return false;
        g.visible = vis != 0;
        glyphs[cp] = g;
    }
    // The pixels must fill the rest exactly; both short data and trailing bytes are refused.
    if (!r.get(rows) || rows < 0 || rows > kAtlasSize || bytes.size() - r.at != size_t(rows) * kAtlasSize) return false;
    pixels_.assign(size_t(std::min(kAtlasSize, rows + 1)) * kAtlasSize, 0);
    std::memcpy(pixels_.data(), bytes.data() + r.at, size_t(rows) * kAtlasSize);
    glyphs_ = std::move(glyphs);
    penX_ = px, penY_ = py, rowH_ = rh;
    dirtyBegin_ = 0;
    dirtyEnd_ = this->rows();
    ++generation_;
    return true;
}

void FontAtlas::holdRows(int n) {
    n = std::min(kAtlasSize, n);
    if (rows() >= n) return;
    // Grown in steps: glyphs come one by one.
    const int grown = std::min(kAtlasSize, std::max(n, rows() + 64));
    pixels_.resize(size_t(grown) * kAtlasSize, 0);
}

float FontAtlas::kerning(uint32_t a, uint32_t b) {
    if (!loaded_) return 0;
    // The order of the pair matters, so the first character takes the high half of the key.
    uint64_t k = (uint64_t(a) << 32) | b;
    auto it = impl_->kern.find(k);
    if (it != impl_->kern.end()) return it->second;
    float v = stbtt_GetCodepointKernAdvance(&impl_->info, int(a), int(b)) * scale_;
    impl_->kern.emplace(k, v);
    return v;
}

// Needs i < s.size(). Consumes at least one byte even on bad input, so callers' loops end; a byte
// that breaks a sequence is left to be decoded next.
uint32_t nextCodepoint(const std::string& s, size_t& i) {
    unsigned char c = (unsigned char)s[i++];
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the lead byte's payload bits: E2 82 AC starts as 2 and ends as 20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (((unsigned char)s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (((unsigned char)s[i++]) & 0x3F);
    }
    return cp;
}

void layoutText(FontAtlas& font, const std::string& text, float px, int align, float maxWidth, TextLayout& out) {
    out.quads.clear();
    out.size = {0, 0};
    out.lines = 0;
    if (!font.loaded() || px <= 0) return;
    const float k = px / FontAtlas::kBakeSize;
    const float lineH = font.lineHeight() * k;

    // Break into lines first (explicit breaks, then word wrap), measuring each.
    struct Line { size_t begin, end; float width; };
    std::vector<Line> lines;
    // Must add up kerning and advances just as the placing loop below does, or alignment drifts
    // from the drawn text.
    auto measure = [&](size_t b, size_t e) {
        float w = 0;
        uint32_t prev = 0;
        for (size_t i = b; i < e;) {
            uint32_t cp = nextCodepoint(text, i);
            if (prev) w += font.kerning(prev, cp) * k;
            w += font.glyph(cp).advance * k;
            prev = cp;
        }
        return w;
    };
    size_t start = 0;
    // The <= gives text ending in a newline a last empty line, and empty text one line.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t b = start;
        if (maxWidth > 0) {
            while (b < end) {
                // Greedy: extend word by word while the line fits.
                size_t lineEnd = b, i = b;
                while (i < end) {
                    size_t sp = text.find(' ', i);
                    size_t wordEnd = (sp == std::string::npos || sp > end) ? end : sp;
                    // The first word is accepted even when too wide, so each pass takes something.
                    if (measure(b, wordEnd) > maxWidth && lineEnd > b) break;
                    lineEnd = wordEnd;
                    i = wordEnd < end ? wordEnd + 1 : end;
                }
                if (lineEnd == b) lineEnd = end;  // nothing fits: keep it whole
                lines.push_back({b, lineEnd, measure(b, lineEnd)});
                // Spaces at a wrap belong to neither line.
                b = lineEnd;
                while (b < end && text[b] == ' ') ++b;
            }
            if (start == end) lines.push_back({start, end, 0});
        } else {
            lines.push_back({b, end, measure(b, end)});
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }

    float blockW = 0;
    for (auto& l : lines) blockW = std::max(blockW, l.width);
    // Centred and right-aligned text is placed within maxWidth, while left-aligned text reports
    // its widest line.
    if (maxWidth > 0 && align != 0) blockW = std::max(blockW, maxWidth);
    out.lines = int(lines.size());
    out.size = {blockW, lineH * float(lines.size())};

    float baseline = font.ascent() * k;
    for (auto& l : lines) {
        // In a block of 200, a line of 120 starts at 40 when centred and 80 when right-aligned.
        float x = align == 1 ? (blockW - l.width) * 0.5f : align == 2 ? blockW - l.width : 0.f;
        uint32_t prev = 0;
        for (size_t i = l.begin; i < l.end;) {
            uint32_t cp = nextCodepoint(text, i);
            if (prev) x += font.kerning(prev, cp) * k;
            const Glyph& g = font.glyph(cp);
            if (g.visible) {
                TextQuad q;
                q.p0 = {x + g.x0 * k, baseline + g.y0 * k};
                q.p1 = {x + g.x1 * k, baseline + g.y1 * k};
                q.uv0 = {g.u0, g.v0};
                q.uv1 = {g.u1, g.v1};
                out.quads.push_back(q);
            }
            x += g.advance * k;
            prev = cp;
        }
        baseline += lineH;
    }
}

}  // namespace eng
