// Tiny signed-distance rasteriser for the generated HUD art and textures.
// Shapes are distance fields sampled at pixel centres (negative inside), so
// every edge gets the same one-pixel anti-aliasing and borders, glows and
// soft shadows are just offsets of the same field.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gen {

struct V2 {
    float x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float dot(V2 a, V2 b);
float length(V2 a);

// Straight (not premultiplied) RGBA in 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};
Color hex(uint32_t rgb, float alpha = 1.0f);
Color mix(Color a, Color b, float t);
Color shade(Color c, float k);  // scales rgb, keeps alpha
Color withAlpha(Color c, float a);

using Paint = std::function<Color(float x, float y)>;
Paint solid(Color c);
Paint vgrad(float y0, Color c0, float y1, Color c1);
Paint radial(V2 centre, float r, Color inner, Color outer);

// Signed distance in pixels for each pixel centre of a w x h grid.
struct Field {
    int w = 0, h = 0;
    std::vector<float> d;
    float at(int x, int y) const { return d[static_cast<size_t>(y) * w + x]; }
};

using Sdf = std::function<float(V2 p)>;
Field field(int w, int h, const Sdf& f);
Field unite(const Field& a, const Field& b);
Field subtract(const Field& a, const Field& b);
Field intersect(const Field& a, const Field& b);
Field offset(const Field& a, float grow);  // grow > 0 makes the shape fatter
Field shifted(const Field& a, float dx, float dy);

// Analytic distances.
float sdCircle(V2 p, V2 c, float r);
float sdBox(V2 p, V2 c, V2 half, float radius);  // rounded rectangle
float sdCapsule(V2 p, V2 a, V2 b, float r);
float sdPolygon(V2 p, const std::vector<V2>& v);
float sdRing(V2 p, V2 c, float r, float thickness);
// Arc of a ring centred on angle `mid` (radians, 0 = +x, y down) spanning
// +/- `half` radians, with round caps.
float sdArc(V2 p, V2 c, float r, float mid, float half, float thickness);
float sdStar(V2 p, V2 c, float rOuter, float rInner, int points);

class Image {
public:
    Image() = default;
    Image(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }

    // Composites `paint` over the image where the field is inside. `grow`
    // offsets the edge, `soft` widens the edge ramp (1 = crisp AA edge).
    void fill(const Field& f, const Paint& paint, float grow = 0.0f, float soft = 1.0f);
    void fill(const Field& f, Color c, float grow = 0.0f, float soft = 1.0f);
    // Paints only the band between the edge and `width` pixels inside it.
    void stroke(const Field& f, Color c, float width);
    // Per-pixel paint over everything (opaque textures).
    void paintAll(const Paint& paint);
    void blit(const Image& src, int x, int y);
    void multiplyRgb(float k);

    // Bilinear resample about the centre, same canvas size.
    Image scaledAboutCentre(float s) const;

    // Premultiplied RGBA.
    const std::vector<float>& pixels() const { return px_; }
    std::vector<float>& pixels() { return px_; }

    bool savePng(const std::string& path) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<float> px_;
};

// Text through stb_truetype's per-glyph distance fields.
class Font {
public:
    bool load(const std::string& path);
    const std::string& path() const { return path_; }

    float advanceWidth(const std::string& text, float pixelHeight) const;
    // Distance field of the text with its visual box centred on `centre`,
    // shrunk to fit `maxWidth` when given. The field is exact out to `reach`
    // pixels from the outline, which bounds outlines and shadows.
    Field text(int w, int h, const std::string& text, float pixelHeight, V2 centre,
               float maxWidth = 0.0f, float reach = 12.0f) const;

private:
    std::string path_;
    std::vector<unsigned char> data_;
    std::vector<unsigned char> info_;  // stbtt_fontinfo, opaque here
};

// Periodic value noise in 0..1: tiles with periods px, py (in pixels).
float tileNoise(float x, float y, int cell, int px, int py, uint32_t seed);
float tileFbm(float x, float y, int cell, int px, int py, uint32_t seed, int octaves);
uint32_t hash32(uint32_t x);

}  // namespace gen
