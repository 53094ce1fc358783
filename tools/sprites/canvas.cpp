/*
 * Draws antialiased shapes, text and noise on float RGBA images and saves them as PNG. A shape
 * function gives the signed distance to an outline, negative inside; field() samples it at each
 * pixel centre, and the resulting grids can be combined, grown or moved before an Image fills or
 * strokes them with a Paint. Font::text returns the same kind of grid, so lettering goes through
 * the same calls once Font::load has succeeded. Images hold colour premultiplied by alpha until
 * savePng divides it out, while Color values stay unmultiplied.
 */
#include "canvas.h"

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace gen {

namespace {
constexpr float kPi = 3.14159265358979f;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Turns a distance in pixels into opacity. The sharp case ramps over one pixel: d = -0.5 gives 1,
// 0 gives 0.5 and 0.5 gives 0. A larger soft spreads a smooth ramp over that many pixels, so soft
// = 4 and d = 1 give about 0.16.
float coverage(float d, float soft) {
    if (soft <= 1.0f) return clamp01(0.5f - d);
    float t = clamp01(0.5f - d / soft);
    return t * t * (3.0f - 2.0f * t);
}

// The bytes hold a stbtt_fontinfo only after Font::load has sized and filled them.
const stbtt_fontinfo* asInfo(const std::vector<unsigned char>& bytes) {
    return reinterpret_cast<const stbtt_fontinfo*>(bytes.data());
}
}  // namespace

float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float length(V2 a) { return std::sqrt(dot(a, a)); }

// Reads 0xRRGGBB, so 0xFF8000 becomes 1, 0.502, 0.
Color hex(uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f,
            alpha};
}
// t is not clamped here; the gradients clamp it before calling.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
Color shade(Color c, float k) { return {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), c.a}; }
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

Paint solid(Color c) {
    return [c](float, float) { return c; };
}
Paint vgrad(float y0, Color c0, float y1, Color c1) {
    // Beyond y0 and y1 the end colours continue. The two must differ, as their distance is the
    // divisor.
    return [=](float, float y) { return mix(c0, c1, clamp01((y - y0) / (y1 - y0))); };
}
Paint radial(V2 centre, float r, Color inner, Color outer) {
    return [=](float x, float y) {
        return mix(inner, outer, clamp01(length(V2{x, y} - centre) / r));
    };
}

Field field(int w, int h, const Sdf& f) {
    Field out{w, h, std::vector<float>(static_cast<size_t>(w) * h)};
    // The half-pixel offset samples pixel centres, matching the position Image::fill hands to a
    // Paint.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.d[static_cast<size_t>(y) * w + x] = f({x + 0.5f, y + 0.5f});
    return out;
}

namespace {
template <typename Op>
Field combine(const Field& a, const Field& b, Op op) {
    Field out = a;
    // The result takes its size from a, so b must have the same dimensions.
    for (size_t i = 0; i < out.d.size(); ++i) out.d[i] = op(a.d[i], b.d[i]);
    return out;
}
}  // namespace

Field unite(const Field& a, const Field& b) {
    return combine(a, b, [](float x, float y) { return std::min(x, y); });
}
Field subtract(const Field& a, const Field& b) {
    // Negating y turns its inside into outside. With x = -3 and y = -1, a point inside both shapes
    // gets max(-3, 1) = 1 and is cut away.
    return combine(a, b, [](float x, float y) { return std::max(x, -y); });
}
Field intersect(const Field& a, const Field& b) {
    return combine(a, b, [](float x, float y) { return std::max(x, y); });
}
Field offset(const Field& a, float grow) {
    Field out = a;
    // Lowering every distance moves the outline outwards by grow pixels; a negative grow shrinks
    // the shape.
    for (float& v : out.d) v -= grow;
    return out;
}
Field shifted(const Field& a, float dx, float dy) {
    Field out = a;
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            // Looks back to where the pixel came from, so a positive dx moves the shape right.
            // Clamping repeats the border values where the source would lie outside the grid, and
            // blending four neighbours allows fractional shifts.
            float sx = std::clamp(x - dx, 0.0f, a.w - 1.0f);
            float sy = std::clamp(y - dy, 0.0f, a.h - 1.0f);
            int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            int x1 = std::min(x0 + 1, a.w - 1), y1 = std::min(y0 + 1, a.h - 1);
            float fx = sx - x0, fy = sy - y0;
            float top = a.at(x0, y0) * (1 - fx) + a.at(x1, y0) * fx;
            float bot = a.at(x0, y1) * (1 - fx) + a.at(x1, y1) * fx;
            out.d[static_cast<size_t>(y) * a.w + x] = top * (1 - fy) + bot * fy;
        }
    }
    return out;
}

float sdCircle(V2 p, V2 c, float r) { return length(p - c) - r; }

float sdBox(V2 p, V2 c, V2 half, float radius) {
    // half includes the rounding: the core box is shrunk by radius and the radius is taken off
    // again at the end. With half.x = 10 and radius = 2, a point 10 to the right of the centre
    // gives qx = 2 and a distance of 0.
    float qx = std::fabs(p.x - c.x) - half.x + radius;
    float qy = std::fabs(p.y - c.y) - half.y + radius;
    float outside = length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float sdCapsule(V2 p, V2 a, V2 b, float r) {
    V2 pa = p - a, ba = b - a;
    // h is the nearest position along the segment, held between its ends, which rounds them. The
    // tiny minimum avoids dividing by zero when a equals b, and the result is then a circle.
    float h = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
    return length(pa - ba * h) - r;
}

float sdPolygon(V2 p, const std::vector<V2>& v) {
    const size_t n = v.size();
    // d holds the squared distance until the end, so only one square root is needed. v must have
    // at least one point.
    float d = dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        V2 e = v[j] - v[i];
        V2 w = p - v[i];
        V2 b = w - e * clamp01(dot(w, e) / dot(e, e));
        d = std::min(d, dot(b, b));
        // The sign flips each time an edge crosses the point's horizontal line on one side, so an
        // odd number of crossings means inside, in either winding order. Pairing >= with < counts
        // a shared vertex once.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float sdRing(V2 p, V2 c, float r, float thickness) {
    return std::fabs(length(p - c) - r) - thickness * 0.5f;
}

float sdArc(V2 p, V2 c, float r, float mid, float half, float thickness) {
    V2 q = p - c;
    // Subtracting mid can leave the range -pi..pi, so the angle is wrapped: 3 - (-3) = 6 becomes
    // about -0.28. Without this, arcs across the atan2 seam would break.
    float a = std::atan2(q.y, q.x) - mid;
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    if (std::fabs(a) <= half) return std::fabs(length(q) - r) - thickness * 0.5f;
    // Outside the angular span the nearest part is an end point, which gives the arc round caps.
    V2 e1 = c + V2{std::cos(mid + half), std::sin(mid + half)} * r;
    V2 e2 = c + V2{std::cos(mid - half), std::sin(mid - half)} * r;
    return std::min(length(p - e1), length(p - e2)) - thickness * 0.5f;
}

float sdStar(V2 p, V2 c, float rOuter, float rInner, int points) {
    std::vector<V2> v;
    for (int i = 0; i < points * 2; ++i) {
        // Starts straight up, as y grows downwards, and alternates outer and inner corners. Five
        // points make ten corners 36 degrees apart.
        float a = -kPi / 2 + i * kPi / points;
        float r = (i % 2 == 0) ? rOuter : rInner;
        v.push_back(c + V2{std::cos(a), std::sin(a)} * r);
    }
    return sdPolygon(p, v);
}

Image::Image(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

void Image::fill(const Field& f, const Paint& paint, float grow, float soft) {
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            // grow widens the shape for this call only; the field itself is unchanged.
            float cov = coverage(f.at(x, y) - grow, soft);
            if (cov <= 0.0f) continue;
            Color c = paint(x + 0.5f, y + 0.5f);
            float a = c.a * cov;
            float* d = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
            // Source-over blending: the colour is multiplied by its opacity as it is stored, and
            // what was there shows through by 1 - a.
            d[0] = c.r * a + d[0] * (1 - a);
            d[1] = c.g * a + d[1] * (1 - a);
            d[2] = c.b * a + d[2] * (1 - a);
            d[3] = a + d[3] * (1 - a);
        }
    }
}

void Image::fill(const Field& f, Color c, float grow, float soft) { fill(f, solid(c), grow, soft); }

void Image::stroke(const Field& f, Color c, float width) {
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            float d = f.at(x, y);
            // Subtracting the shape shrunk by width leaves a band just inside the outline. For
            // width = 3, d = -1 gives 1 - 0 = 1, while d = -5 gives 1 - 1 = 0.
            float cov = clamp01(0.5f - d) - clamp01(0.5f - (d + width));
            if (cov <= 0.0f) continue;
            float a = c.a * cov;
            float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
            p[0] = c.r * a + p[0] * (1 - a);
            p[1] = c.g * a + p[1] * (1 - a);
            p[2] = c.b * a + p[2] * (1 - a);
            p[3] = a + p[3] * (1 - a);
        }
    }
}

void Image::paintAll(const Paint& paint) {
    // A distance this far inside gives full coverage everywhere, so the ordinary fill paints every
    // pixel.
    Field all{w_, h_, std::vector<float>(static_cast<size_t>(w_) * h_, -1e6f)};
    fill(all, paint);
}

void Image::blit(const Image& src, int ox, int oy) {
    for (int y = 0; y < src.h_; ++y) {
        for (int x = 0; x < src.w_; ++x) {
            int tx = ox + x, ty = oy + y;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            const float* s = &src.px_[(static_cast<size_t>(y) * src.w_ + x) * 4];
            float* d = &px_[(static_cast<size_t>(ty) * w_ + tx) * 4];
            // The source is already premultiplied, so its colour must not be multiplied by alpha
            // again.
            for (int k = 0; k < 4; ++k) d[k] = s[k] + d[k] * (1 - s[3]);
        }
    }
}

void Image::multiplyRgb(float k) {
    // Alpha is skipped, so only brightness changes. With k above 1 the colour can exceed alpha;
    // savePng clamps that.
    for (size_t i = 0; i < px_.size(); i += 4)
        for (int c = 0; c < 3; ++c) px_[i + c] *= k;
}

Image Image::scaledAboutCentre(float s) const {
    Image out(w_, h_);
    const float cx = w_ * 0.5f, cy = h_ * 0.5f;
    auto sample = [&](int x, int y, int k) -> float {
        // Anything beyond the border counts as transparent, so a shrunken image gets an empty
        // margin.
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0.0f;
        return px_[(static_cast<size_t>(y) * w_ + x) * 4 + k];
    };
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            // Maps each output pixel back to the source; s must not be zero. With width 100 and s
            // = 2, x = 0 reads from 24.75, so the middle half fills the canvas.
            float sx = cx + (x + 0.5f - cx) / s - 0.5f;
            float sy = cy + (y + 0.5f - cy) / s - 0.5f;
            int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            float fx = sx - x0, fy = sy - y0;
            for (int k = 0; k < 4; ++k) {
                float top = sample(x0, y0, k) * (1 - fx) + sample(x0 + 1, y0, k) * fx;
                float bot = sample(x0, y0 + 1, k) * (1 - fx) + sample(x0 + 1, y0 + 1, k) * fx;
                out.px_[(static_cast<size_t>(y) * w_ + x) * 4 + k] = top * (1 - fy) + bot * fy;
            }
        }
    }
    return out;
}

bool Image::savePng(const std::string& path) const {
    std::error_code ec;
    // A failure here is not reported directly; it shows in the result of the write below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::vector<unsigned char> bytes(static_cast<size_t>(w_) * h_ * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        float a = clamp01(px_[i + 3]);
        for (int c = 0; c < 3; ++c) {
            // PNG stores colour not multiplied by alpha, so it is divided out here. Fully
            // transparent pixels become black instead of dividing by zero.
            float v = a > 0.0f ? clamp01(px_[i + c] / a) : 0.0f;
            bytes[i + c] = static_cast<unsigned char>(std::lround(v * 255.0f));
        }
        bytes[i + 3] = static_cast<unsigned char>(std::lround(a * 255.0f));
    }
    return stbi_write_png(path.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
}

bool Font::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data_.empty()) return false;
    info_.assign(sizeof(stbtt_fontinfo), 0);
    auto* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
    // The font info keeps pointing into data_, so data_ must stay unchanged for as long as info_
    // is used.
    if (!stbtt_InitFont(info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0)))
        return false;
    path_ = path;
    return true;
}

namespace {
// Scale that makes a capital H `capPixels` tall.
float capScale(const stbtt_fontinfo* info, float capPixels) {
    int x0, y0, x1, y1;
    // The box is in font units, so dividing by its height gives pixels per unit. The font needs a
    // capital H with a visible outline.
    stbtt_GetCodepointBox(info, 'H', &x0, &y0, &x1, &y1);
    return capPixels / static_cast<float>(y1 - y0);
}

struct Layout {
    // The bounds start inside out, so maxX below minX afterwards means that nothing visible was
    // found.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    std::vector<float> pens;
};

Layout layoutText(const stbtt_fontinfo* info, const std::string& text, float scale) {
    Layout l;
    float pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Each byte is taken as one code point, so multi-byte UTF-8 characters are not decoded.
        int cp = static_cast<unsigned char>(text[i]);
        l.pens.push_back(pen);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(info, cp, scale, scale, &x0, &y0, &x1, &y1);
        // A space has an empty box. It leaves the bounds alone but still moves the pen.
        if (x1 > x0) {
            l.minX = std::min(l.minX, pen + x0);
            l.maxX = std::max(l.maxX, pen + x1);
            l.minY = std::min(l.minY, static_cast<float>(y0));
            l.maxY = std::max(l.maxY, static_cast<float>(y1));
        }
        int adv, lsb;
        stbtt_GetCodepointHMetrics(info, cp, &adv, &lsb);
        pen += adv * scale;
        if (i + 1 < text.size())
            pen += scale * stbtt_GetCodepointKernAdvance(info, cp,
                                                         static_cast<unsigned char>(text[i + 1]));
    }
    // Centre vertically on the cap height so mixed case sits like capitals.
    int hx0, hy0, hx1, hy1;
    stbtt_GetCodepointBitmapBox(info, 'H', scale, scale, &hx0, &hy0, &hx1, &hy1);
    // Replaces the vertical bounds gathered from the glyphs, so descenders do not shift the text.
    l.minY = static_cast<float>(hy0);
    l.maxY = static_cast<float>(hy1);
    return l;
}
}  // namespace

float Font::advanceWidth(const std::string& text, float pixelHeight) const {
    const stbtt_fontinfo* info = asInfo(info_);
    Layout l = layoutText(info, text, capScale(info, pixelHeight));
    // Measures from the leftmost to the rightmost ink, not the pen travel, so leading and trailing
    // spaces add nothing. Text without ink gives 0.
    return l.maxX > l.minX ? l.maxX - l.minX : 0.0f;
}

Field Font::text(int w, int h, const std::string& text, float pixelHeight, V2 centre,
                 float maxWidth, float reach) const {
    const stbtt_fontinfo* info = asInfo(info_);
    float scale = capScale(info, pixelHeight);
    Layout l = layoutText(info, text, scale);
    // Text that is too wide is scaled down as a whole, height included, then laid out again
    // because the glyph boxes are rounded to whole pixels.
    if (maxWidth > 0.0f && l.maxX - l.minX > maxWidth) {
        scale *= maxWidth / (l.maxX - l.minX);
        l = layoutText(info, text, scale);
    }
    const int padding = static_cast<int>(std::ceil(reach));
    // Distances are packed into bytes with 128 on the outline. With reach = 8 a pixel is worth
    // 15.875 steps, so values are limited to about 8 pixels either way. reach must be above zero.
    const float onEdge = 128.0f, distScale = 127.0f / reach;
    // What a byte of 0 decodes to, so the background continues the outer rim of each glyph without
    // a step.
    const float far = onEdge / distScale;
    Field out{w, h, std::vector<float>(static_cast<size_t>(w) * h, far)};

    const float originX = centre.x - (l.minX + l.maxX) * 0.5f;
    const float baseline = centre.y - (l.minY + l.maxY) * 0.5f;
    for (size_t i = 0; i < text.size(); ++i) {
        int cp = static_cast<unsigned char>(text[i]);
        int gw = 0, gh = 0, xoff = 0, yoff = 0;
        unsigned char* sdf = stbtt_GetCodepointSDF(info, scale, cp, padding,
                                                   static_cast<unsigned char>(onEdge), distScale,
                                                   &gw, &gh, &xoff, &yoff);
        // Glyphs without an outline, such as a space, yield no bitmap.
        if (!sdf) continue;
        const float gx = originX + l.pens[i] + xoff;  // canvas x of the sdf's left edge
        const float gy = baseline + yoff;
        auto at = [&](int i2, int j2) {
            i2 = std::clamp(i2, 0, gw - 1);
            j2 = std::clamp(j2, 0, gh - 1);
            // The library's values rise towards the inside, so the sign is flipped to make the
            // inside negative.
            return -(sdf[j2 * gw + i2] - onEdge) / distScale;
        };
        int x0 = std::max(0, static_cast<int>(std::floor(gx)));
        int y0 = std::max(0, static_cast<int>(std::floor(gy)));
        int x1 = std::min(w, static_cast<int>(std::ceil(gx + gw)));
        int y1 = std::min(h, static_cast<int>(std::ceil(gy + gh)));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                float u = x + 0.5f - gx - 0.5f, v = y + 0.5f - gy - 0.5f;
                int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
                float fu = u - iu, fv = v - iv;
                float top = at(iu, iv) * (1 - fu) + at(iu + 1, iv) * fu;
                float bot = at(iu, iv + 1) * (1 - fu) + at(iu + 1, iv + 1) * fu;
                float d = top * (1 - fv) + bot * fv;
                float& o = out.d[static_cast<size_t>(y) * w + x];
                // The padded glyph boxes overlap. Keeping the smaller distance joins the letters,
                // whereas plain assignment would erase the edge of the previous one.
                o = std::min(o, d);
            }
        }
        stbtt_FreeSDF(sdf, nullptr);
    }
    return out;
}

// Every step can be undone, so different inputs never share a result; an input of 0 stays 0.
uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float tileNoise(float x, float y, int cell, int px, int py, uint32_t seed) {
    // Number of lattice cells before the pattern repeats. cell should divide px and py exactly, or
    // the repeat falls short of the tile size.
    const int nx = std::max(1, px / cell), ny = std::max(1, py / cell);
    float fx = x / cell, fy = y / cell;
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = fx - ix, ty = fy - iy;
    // Eases the blend so its slope is zero at lattice points, which hides the grid lines.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto lattice = [&](int gx, int gy) {
        // Wraps the lattice, also for negative positions. With px = 256 and cell = 64, column 4
        // reuses column 0, so the right edge meets the left.
        gx = ((gx % nx) + nx) % nx;
        gy = ((gy % ny) + ny) % ny;
        return (hash32(seed ^ hash32(static_cast<uint32_t>(gx) * 73856093u ^
                                     static_cast<uint32_t>(gy) * 19349663u)) &
                0xffffff) /
               16777215.0f;
    };
    float a = lattice(ix, iy), b = lattice(ix + 1, iy);
    float c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

float tileFbm(float x, float y, int cell, int px, int py, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    // Each octave halves the cell and the weight, and gets its own seed. It stops early once cells
    // fall below one pixel: cell = 4 runs at most three octaves.
    for (int o = 0; o < octaves && cell >= 1; ++o) {
        sum += amp * tileNoise(x, y, cell, px, py, seed + o * 1013u);
        norm += amp;
        amp *= 0.5f;
        cell /= 2;
    }
    // Dividing by the weights actually used keeps the result in 0..1 however many octaves ran.
    // With none, it returns the midpoint.
    return norm > 0 ? sum / norm : 0.5f;
}

}  // namespace gen
