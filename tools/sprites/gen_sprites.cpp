// Generates every HUD, menu and world sprite the game loads by resource path.
//
//   gen_sprites --out <resources dir> --font-bold <ttf> --font <ttf>
//               [--manifest <file>] [--contact-sheet <png>] [--jobs N]
//
// Output is deterministic: same inputs, same bytes.
#include "LevelPlaces.h"
#include "canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace gen;

namespace {

constexpr float kPi = 3.14159265358979f;

// Palette shared with the rest of the HUD.
const Color kPanel = hex(0x1d2430, 0.8f);
// Same colour as kPanel but with alpha left at 1, for surfaces that must hide what lies beneath
// them.
const Color kPanelSolid = hex(0x1d2430);
const Color kWhite = hex(0xffffff);
const Color kBorder = hex(0xeef2f7, 0.9f);
const Color kGreen = hex(0x3fbf5f);
const Color kRed = hex(0xe04848);
const Color kAmber = hex(0xf2b233);
const Color kShadow = hex(0x000000, 0.38f);

// main loads both fonts before the worker threads start, and the generators then call only const
// members on them, so the jobs share the fonts without a lock.
Font gBold, gBook;

using Named = std::pair<std::string, Image>;
using Made = std::vector<Named>;

// One unit of work for the pool in main. It returns a list because a button yields two images from
// one drawing. make runs on a worker thread beside other jobs, so it may read shared data such as
// the palette but must write only to its own images.
struct Job {
    std::string name;
    std::function<Made()> make;
};
// Filled by catalogue() on the main thread and left alone while the workers run, because main
// sizes its result table from it and the workers index into it. The order of entries also sets the
// order of the manifest and the contact sheet.
std::vector<Job> gJobs;

// Registers a sprite without drawing it. The path and the function are captured by value because
// the job runs long after add has returned.
void add(const std::string& path, std::function<Image()> f) {
    gJobs.push_back({path, [path, f] { return Made{{path, f()}}; }});
}

// A press reads as the button sinking in: darker and a little smaller.
Image pressedOf(const Image& idle) {
    // The scaled copy keeps the canvas size, so the pressed sprite can replace the idle one
    // without the button moving on screen.
    Image p = idle.scaledAboutCentre(0.92f);
    p.multiplyRgb(0.72f);
    return p;
}

// Registers one job that gives two sprites, path and path_pressed. The pressed image is derived
// from the idle one, so it has to be made before idle is moved into the result.
void addButton(const std::string& path, std::function<Image()> f) {
    gJobs.push_back({path, [path, f] {
                         Image idle = f();
                         Image down = pressedOf(idle);
                         return Made{{path, std::move(idle)}, {path + "_pressed", std::move(down)}};
                     }});
}

// Maps icon-local coordinates (-1..1) to canvas pixels.
struct Frame {
    // c is the canvas position of the icon's origin and s is the number of pixels per icon unit,
    // with v growing downwards. With c = {80, 78} and s = 45, f(-0.3f, 0) is {66.5, 78}. Only
    // points pass through operator(), so the icons multiply radii, half sizes and stroke widths by
    // f.s themselves.
    V2 c;
    float s;
    V2 operator()(float u, float v) const { return {c.x + u * s, c.y + v * s}; }
};

// Draws a field with a soft shadow 2 px below it. The shadow goes first because each fill
// composites over what is already there. Text takes the same route, since a label is also just a
// field.
void drawIcon(Image& img, const Field& f, Color c) {
    img.fill(shifted(f, 0, 2), hex(0x000000, 0.28f), 0.5f, 3.0f);
    img.fill(f, c);
}

// Taking r off the distance pushes the outline out by r and rounds the corners. The drawn shape
// therefore reaches r beyond the vertices given, which matters when placing neighbouring parts.
float roundPoly(V2 p, const std::vector<V2>& v, float r) { return sdPolygon(p, v) - r; }

// ---- icons: each returns the icon's field on a w x h canvas ---------------

using Icon = std::function<Field(int w, int h, Frame f)>;

// The icons all combine shapes the same way: std::min of two distances joins them, and std::max(a,
// -b) cuts b out of a. Here two bars centred 0.3 either side of the origin are joined into one
// field, so shadow and fill treat them as a single shape.
Field iconPause(int w, int h, Frame f) {
    return field(w, h, [f](V2 p) {
        return std::min(sdBox(p, f(-0.3f, 0), {0.15f * f.s, 0.55f * f.s}, 0.06f * f.s),
                        sdBox(p, f(0.3f, 0), {0.15f * f.s, 0.55f * f.s}, 0.06f * f.s));
    });
}

Field iconPlay(int w, int h, Frame f) {
    // The triangle reaches further right than left so that it looks centred: the mean of its x
    // values, (-0.32 + 0.58 - 0.32) / 3, is about -0.02. Centring its bounding box instead would
    // make it look shifted to the left.
    std::vector<V2> t{f(-0.32f, -0.52f), f(0.58f, 0), f(-0.32f, 0.52f)};
    return field(w, h, [=](V2 p) { return roundPoly(p, t, 0.08f * f.s); });
}

Field iconSkip(int w, int h, Frame f) {
    std::vector<V2> t{f(-0.55f, -0.48f), f(0.22f, 0), f(-0.55f, 0.48f)};
    return field(w, h, [=](V2 p) {
        return std::min(roundPoly(p, t, 0.07f * f.s),
                        sdBox(p, f(0.42f, 0), {0.1f * f.s, 0.52f * f.s}, 0.05f * f.s));
    });
}

Field iconNext(int w, int h, Frame f) {
    // The tip of the first triangle lies on the base of the second at u = -0.02. The rounding
    // makes them overlap slightly, and being one field they show no seam there.
    std::vector<V2> a{f(-0.66f, -0.45f), f(-0.02f, 0), f(-0.66f, 0.45f)};
    std::vector<V2> b{f(-0.02f, -0.45f), f(0.62f, 0), f(-0.02f, 0.45f)};
    return field(w, h, [=](V2 p) {
        return std::min(roundPoly(p, a, 0.06f * f.s), roundPoly(p, b, 0.06f * f.s));
    });
}

Field iconBack(int w, int h, Frame f) {
    const float t = 0.09f * f.s;
    return field(w, h, [=](V2 p) {
        float d = sdCapsule(p, f(-0.52f, 0), f(0.58f, 0), t);
        d = std::min(d, sdCapsule(p, f(-0.55f, 0), f(-0.1f, -0.45f), t));
        return std::min(d, sdCapsule(p, f(-0.55f, 0), f(-0.1f, 0.45f), t));
    });
}

Field iconChevron(int w, int h, Frame f, bool right) {
    // k mirrors the u coordinates. With right false, k is 1 and the tip sits at -0.22 with the
    // arms ending at 0.2, so the chevron points left; k = -1 swaps the signs and it points right.
    const float t = 0.11f * f.s, k = right ? -1.0f : 1.0f;
    return field(w, h, [=](V2 p) {
        return std::min(sdCapsule(p, f(0.2f * k, -0.5f), f(-0.22f * k, 0), t),
                        sdCapsule(p, f(-0.22f * k, 0), f(0.2f * k, 0.5f), t));
    });
}

Field iconCheck(int w, int h, Frame f) {
    const float t = 0.11f * f.s;
    return field(w, h, [=](V2 p) {
        return std::min(sdCapsule(p, f(-0.52f, 0.02f), f(-0.15f, 0.4f), t),
                        sdCapsule(p, f(-0.15f, 0.4f), f(0.55f, -0.42f), t));
    });
}

Field iconCross(int w, int h, Frame f) {
    const float t = 0.11f * f.s;
    return field(w, h, [=](V2 p) {
        return std::min(sdCapsule(p, f(-0.42f, -0.42f), f(0.42f, 0.42f), t),
                        sdCapsule(p, f(-0.42f, 0.42f), f(0.42f, -0.42f), t));
    });
}

Field iconRestart(int w, int h, Frame f) {
    const float r = 0.5f * f.s, th = 0.17f * f.s;
    // The arc is centred on straight down and spans 2.35 radians each way, which leaves a gap of 2
    // * pi - 4.7, about 1.58 radians or 91 degrees, at the top for the arrow head.
    const float mid = kPi / 2, half = 2.35f;
    const float a = mid - half;  // the end that carries the arrow head
    V2 e = f.c + V2{std::cos(a), std::sin(a)} * r;
    V2 n{std::cos(a), std::sin(a)};
    // n points outwards from the centre at the arc's end, and tdir is the tangent in the direction
    // of falling angle, which leads on into the gap. For a = -0.78 that is up and to the left. The
    // head is built from these two vectors, so it follows the arc's end if mid or half changes.
    V2 tdir{std::sin(a), -std::cos(a)};
    std::vector<V2> head{e + tdir * (0.32f * f.s), e + n * (0.3f * f.s) - tdir * (0.06f * f.s),
                         e - n * (0.3f * f.s) - tdir * (0.06f * f.s)};
    return field(w, h, [=](V2 p) {
        return std::min(sdArc(p, f.c, r, mid, half, th), roundPoly(p, head, 0.03f * f.s));
    });
}

Field iconHome(int w, int h, Frame f) {
    std::vector<V2> roof{f(-0.72f, -0.02f), f(0, -0.68f), f(0.72f, -0.02f)};
    return field(w, h, [=](V2 p) {
        float d = std::min(roundPoly(p, roof, 0.05f * f.s),
                           sdBox(p, f(0, 0.3f), {0.5f * f.s, 0.36f * f.s}, 0.06f * f.s));
        // The chimney is joined before the doorway is cut on the next line. A part added after the
        // cut would not be affected by it and could cover the opening.
        d = std::min(d, sdBox(p, f(0.38f, -0.5f), {0.08f * f.s, 0.16f * f.s}, 0.02f * f.s));
        return std::max(d, -sdBox(p, f(0, 0.42f), {0.13f * f.s, 0.25f * f.s}, 0.04f * f.s));
    });
}

Field speakerBody(int w, int h, Frame f) {
    std::vector<V2> cone{f(-0.42f, -0.2f), f(-0.05f, -0.52f), f(-0.05f, 0.52f), f(-0.42f, 0.2f)};
    return field(w, h, [=](V2 p) {
        return std::min(sdBox(p, f(-0.55f, 0), {0.15f * f.s, 0.2f * f.s}, 0.05f * f.s),
                        roundPoly(p, cone, 0.04f * f.s));
    });
}

Field iconSoundOn(int w, int h, Frame f) {
    // Both sound waves are arcs centred on angle 0, so they open to the right, and span 0.8
    // radians, about 46 degrees, above and below the axis. They share a centre just left of the
    // origin and differ only in radius.
    const float t = 0.1f * f.s;
    return unite(speakerBody(w, h, f), field(w, h, [=](V2 p) {
                     return std::min(sdArc(p, f(-0.02f, 0), 0.34f * f.s, 0, 0.8f, t),
                                     sdArc(p, f(-0.02f, 0), 0.62f * f.s, 0, 0.8f, t));
                 }));
}

Field iconSoundOff(int w, int h, Frame f) {
    const float t = 0.085f * f.s;
    return unite(speakerBody(w, h, f), field(w, h, [=](V2 p) {
                     return std::min(sdCapsule(p, f(0.2f, -0.24f), f(0.66f, 0.24f), t),
                                     sdCapsule(p, f(0.2f, 0.24f), f(0.66f, -0.24f), t));
                 }));
}

Field iconStar(int w, int h, Frame f) {
    return field(w, h, [=](V2 p) { return sdStar(p, f(0, 0.04f), 0.66f * f.s, 0.29f * f.s, 5) - 0.05f * f.s; });
}

// Twin trumpets of a truck air horn, so it cannot be mistaken for a speaker.
Field iconHorn(int w, int h, Frame f) {
    // Builds the outline of one trumpet around the line v = y: a tube 0.055 high on each side up
    // to tubeEnd, which then flares to bellHalf at bellEnd. roundPoly adds another 0.035 all
    // round.
    auto trumpet = [f](float y, float tubeEnd, float bellEnd, float bellHalf) {
        return std::vector<V2>{f(-0.62f, y - 0.055f), f(tubeEnd, y - 0.055f), f(bellEnd, y - bellHalf),
                               f(bellEnd, y + bellHalf), f(tubeEnd, y + 0.055f), f(-0.62f, y + 0.055f)};
    };
    auto top = trumpet(-0.33f, -0.05f, 0.42f, 0.22f);
    auto bottom = trumpet(0.27f, 0.08f, 0.68f, 0.28f);
    return field(w, h, [=](V2 p) {
        float d = std::min(roundPoly(p, top, 0.035f * f.s), roundPoly(p, bottom, 0.035f * f.s));
        // This and the next capsule are the rims of the bells. Their positions repeat the numbers
        // passed to trumpet: the upper bell covers -0.55 to -0.11 at u = 0.42 and its rim runs
        // from -0.58 to -0.08. Moving or resizing a trumpet means moving its rim too.
        d = std::min(d, sdCapsule(p, f(0.42f, -0.58f), f(0.42f, -0.08f), 0.06f * f.s));
        d = std::min(d, sdCapsule(p, f(0.68f, -0.03f), f(0.68f, 0.57f), 0.06f * f.s));
        d = std::min(d, sdBox(p, f(-0.66f, -0.03f), {0.1f * f.s, 0.44f * f.s}, 0.06f * f.s));
        return std::min(d, sdBox(p, f(-0.3f, -0.03f), {0.05f * f.s, 0.28f * f.s}, 0.02f * f.s));
    });
}

Field headlightBody(int w, int h, Frame f) {
    return field(w, h, [=](V2 p) {
        float disk = sdCircle(p, f(0.18f, 0), 0.46f * f.s);
        // The second term is negative to the right of u = -0.06, so the max keeps only that part
        // of the disc and gives the lamp its flat back. The disc alone would start at u = -0.28.
        return std::max(disk, f(-0.06f, 0).x - p.x);
    });
}

// Kept apart from the lamp body so that the caller can paint the beams in another colour or
// strength, as the light_off button does with fainter beams.
Field headlightBeams(int w, int h, Frame f) {
    const float t = 0.075f * f.s;
    return field(w, h, [=](V2 p) {
        // A huge distance means nothing is inside yet, so the first std::min simply takes the
        // first beam. Each beam ends 0.14 lower at its far left end than at the lamp.
        float d = 1e9f;
        for (float y : {-0.32f, 0.0f, 0.32f})
            d = std::min(d, sdCapsule(p, f(-0.78f, y + 0.14f), f(-0.26f, y), t));
        return d;
    });
}

Field iconCamera(int w, int h, Frame f) {
    return field(w, h, [=](V2 p) {
        float body = sdBox(p, f(0, 0.1f), {0.74f * f.s, 0.48f * f.s}, 0.14f * f.s);
        body = std::min(body, sdBox(p, f(-0.18f, -0.42f), {0.26f * f.s, 0.14f * f.s}, 0.06f * f.s));
        // The order of steps matters here. The lens opening of radius 0.33 is cut first and the
        // disc of radius 0.2 is put back afterwards, leaving a ring-shaped gap 0.13 wide. Joined
        // before the cut, the disc would be removed with it.
        body = std::max(body, -sdCircle(p, f(0, 0.12f), 0.33f * f.s));
        body = std::min(body, sdCircle(p, f(0, 0.12f), 0.2f * f.s));
        return std::max(body, -sdCircle(p, f(0.5f, -0.14f), 0.07f * f.s));
    });
}

Field iconPower(int w, int h, Frame f) {
    // t is a full thickness for sdArc but sdCapsule takes a radius, hence t * 0.5f for the bar, so
    // that both strokes come out equally wide. The arc stops 0.62 radians short of the top on each
    // side, leaving about 71 degrees open for the bar.
    const float t = 0.15f * f.s;
    return field(w, h, [=](V2 p) {
        return std::min(sdArc(p, f(0, 0.06f), 0.5f * f.s, kPi / 2, kPi - 0.62f, t),
                        sdCapsule(p, f(0, -0.62f), f(0, -0.06f), t * 0.5f));
    });
}

Field iconPadlock(int w, int h, Frame f) {
    return field(w, h, [=](V2 p) {
        const float t = 0.14f * f.s;
        // With y pointing down, -kPi / 2 is straight up, so the arc is the upper half circle. Two
        // legs at the arc's radius carry it down to v = 0.05, well into the body, whose top edge
        // is at 0.3 - 0.42 = -0.12.
        float shackle = std::min(sdArc(p, f(0, -0.25f), 0.33f * f.s, -kPi / 2, kPi / 2, t),
                                 std::min(sdCapsule(p, f(-0.33f, -0.25f), f(-0.33f, 0.05f), t * 0.5f),
                                          sdCapsule(p, f(0.33f, -0.25f), f(0.33f, 0.05f), t * 0.5f)));
        float body = sdBox(p, f(0, 0.3f), {0.56f * f.s, 0.42f * f.s}, 0.12f * f.s);
        float hole = std::min(sdCircle(p, f(0, 0.22f), 0.11f * f.s),
                              sdBox(p, f(0, 0.4f), {0.045f * f.s, 0.14f * f.s}, 0.02f * f.s));
        // The keyhole is cut from the body alone before the shackle is joined, so the cut cannot
        // touch the shackle.
        return std::min(shackle, std::max(body, -hole));
    });
}

Field iconHeart(int w, int h, Frame f) {
    // The two discs form the lobes and this triangle fills in everything below them down to the
    // point. Its upper corners lie near the outer sides of the discs so the outline runs on
    // without a notch.
    std::vector<V2> tip{f(-0.62f, -0.06f), f(0.62f, -0.06f), f(0, 0.62f)};
    return field(w, h, [=](V2 p) {
        float d = std::min(sdCircle(p, f(-0.3f, -0.22f), 0.34f * f.s),
                           sdCircle(p, f(0.3f, -0.22f), 0.34f * f.s));
        return std::min(d, roundPoly(p, tip, 0.06f * f.s));
    });
}

Field iconClock(int w, int h, Frame f) {
    const float t = 0.12f * f.s;
    return field(w, h, [=](V2 p) {
        float d = sdRing(p, f.c, 0.62f * f.s, t);
        d = std::min(d, sdCapsule(p, f.c, f(0, -0.4f), t * 0.5f));
        return std::min(d, sdCapsule(p, f.c, f(0.3f, 0.12f), t * 0.5f));
    });
}

Field iconCart(int w, int h, Frame f) {
    const float t = 0.08f * f.s;
    std::vector<V2> basket{f(-0.5f, -0.32f), f(0.62f, -0.32f), f(0.45f, 0.18f), f(-0.36f, 0.18f)};
    return field(w, h, [=](V2 p) {
        float d = roundPoly(p, basket, 0.03f * f.s);
        d = std::min(d, sdCapsule(p, f(-0.8f, -0.52f), f(-0.5f, -0.32f), t));
        d = std::min(d, sdCircle(p, f(-0.28f, 0.46f), 0.12f * f.s));
        return std::min(d, sdCircle(p, f(0.36f, 0.46f), 0.12f * f.s));
    });
}

// ---- building blocks ------------------------------------------------------

enum class Tone { Dark, Green, Red, Amber };

// Dark leaves the switch and returns kPanel, but buttonBody picks its own pair of greys for that
// tone. There is no default label, so a compiler that checks enum switches can point out a tone
// added later.
Color toneColor(Tone t) {
    switch (t) {
        case Tone::Green: return kGreen;
        case Tone::Red: return kRed;
        case Tone::Amber: return kAmber;
        case Tone::Dark: break;
    }
    return kPanel;
}

// Body of a button: drop shadow, gradient fill, 2 px light border.
void buttonBody(Image& img, const Field& shape, Tone tone) {
    img.fill(shifted(shape, 0, 4), kShadow, 0.0f, 7.0f);
    Color base = toneColor(tone);
    Color top = tone == Tone::Dark ? hex(0x2e3746, 0.84f) : shade(mix(base, kWhite, 0.18f), 1.0f);
    Color bottom = tone == Tone::Dark ? hex(0x161b24, 0.84f) : shade(base, 0.82f);
    // Finds the first and last rows that hold an inside pixel, so the gradient spans the shape and
    // not the canvas. For the 160 px round button, centre y 78 and radius 72, these are rows 6 and
    // 149, which puts the lower limit of the gloss at 77.5.
    int minY = img.height(), maxY = 0;
    for (int y = 0; y < shape.h; ++y)
        for (int x = 0; x < shape.w; ++x)
            if (shape.at(x, y) < 0) {
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    img.fill(shape, vgrad(static_cast<float>(minY), top, static_cast<float>(maxY), bottom));
    // A soft gloss on the upper half keeps coloured buttons from looking flat.
    Field gloss = intersect(offset(shape, -4.0f),
                            field(shape.w, shape.h, [&](V2 p) { return p.y - (minY + maxY) * 0.5f; }));
    // The gloss is inset by 4 px, which keeps it clear of the 2 px border, and it fades to almost
    // nothing at the middle so its straight lower edge does not show as a line.
    img.fill(gloss, vgrad(static_cast<float>(minY), hex(0xffffff, 0.16f),
                          (minY + maxY) * 0.5f, hex(0xffffff, 0.02f)));
    img.stroke(shape, kBorder, 2.0f);
}

Image roundButton(int size, Tone tone, const Icon& icon, Color iconColor = kWhite,
                  float iconScale = 0.62f) {
    Image img(size, size);
    const float r = size * 0.5f - 8.0f;
    // The disc sits 2 px above the canvas centre to leave more room below for the shadow. At size
    // 160 the radius is 72 and the disc covers y from 6 to 150, leaving 6 px above and 10 px
    // below.
    V2 c{size * 0.5f, size * 0.5f - 2.0f};
    buttonBody(img, field(size, size, [=](V2 p) { return sdCircle(p, c, r); }), tone);
    // An empty icon is allowed and leaves a bare button for the caller to draw on. The icon scale
    // is relative to the disc's radius: 72 * 0.62 gives about 45 px per icon unit.
    if (icon) drawIcon(img, icon(size, size, {c, r * iconScale}), iconColor);
    return img;
}

Image pillButton(int w, int h, Tone tone, const std::string& label, const Icon& icon = nullptr) {
    Image img(w, h);
    V2 c{w * 0.5f, h * 0.5f - 2.0f};
    const float hh = h * 0.5f - 10.0f, hw = w * 0.5f - 10.0f;
    // The corner radius is half the height but at most 30 px. At a height of 112, hh is 46, so the
    // corners stay at 30 and the button has short straight sides instead of full half circles.
    buttonBody(img, field(w, h, [=](V2 p) { return sdBox(p, c, {hw, hh}, std::min(hh, 30.0f)); }), tone);
    const float cap = h * 0.3f;
    if (icon) {
        const float iconSize = hh * 0.55f;
        const float textW = gBold.advanceWidth(label, cap);
        // Icon, gap and label are centred as one block. iconSize is the icon's half width, so the
        // icon takes 2 * iconSize and its centre lies one iconSize from the left. The label is
        // placed by its centre, half its width past the gap. No width limit is passed here, so the
        // label keeps its size.
        const float gap = 14.0f, total = iconSize * 2 + gap + textW;
        const float left = c.x - total * 0.5f;
        drawIcon(img, icon(w, h, {{left + iconSize, c.y}, iconSize}), kWhite);
        drawIcon(img, gBold.text(w, h, label, cap, {left + iconSize * 2 + gap + textW * 0.5f, c.y}),
                 kWhite);
    } else if (!label.empty()) {
        // A label on its own is shrunk to the inner width less 40 px, which is 196 px on a 256 px
        // button. An empty label skips this branch too, and plainButton relies on that.
        drawIcon(img, gBold.text(w, h, label, cap, c, hw * 2 - 40), kWhite);
    }
    return img;
}

Image plainButton(int w, int h, Tone tone) { return pillButton(w, h, tone, ""); }

// ---- driving controls -----------------------------------------------------

Image pedal(int w, int h, Color accent, const std::string& label, int ribs) {
    Image img(w, h);
    V2 c{w * 0.5f, h * 0.5f - 3.0f};
    V2 half{w * 0.5f - 10.0f, h * 0.5f - 13.0f};
    Field plate = field(w, h, [=](V2 p) { return sdBox(p, c, half, 26.0f); });
    img.fill(shifted(plate, 0, 5), kShadow, 0.0f, 8.0f);
    img.fill(plate, vgrad(c.y - half.y, hex(0x4a5361), c.y + half.y, hex(0x222830)));
    img.stroke(plate, kBorder, 2.0f);
    Field frame = field(w, h, [=](V2 p) {
        return sdBox(p, c, {half.x - 11.0f, half.y - 11.0f}, 16.0f);
    });
    img.stroke(frame, withAlpha(accent, 0.95f), 4.0f);

    const float labelH = 20.0f;
    // The ribs share the space between the top margin and the label. For the 152 x 240 pedal, c.y
    // is 117 and half.y is 107, so top is 38 and bottom is 166, and six ribs sit 128 / 5 = 25.6 px
    // apart.
    const float top = c.y - half.y + 28.0f, bottom = c.y + half.y - 30.0f - labelH - 8.0f;
    // ribs must be at least 2, because the spacing is divided by the number of gaps between them.
    const float step = (bottom - top) / static_cast<float>(ribs - 1);
    const float rx = half.x - 32.0f, rr = 7.0f;
    // Starts as a field with every pixel far outside, which is the neutral value for unite:
    // joining the first rib to it gives just that rib.
    Field grip{w, h, std::vector<float>(static_cast<size_t>(w) * h, 1e9f)};
    for (int i = 0; i < ribs; ++i) {
        float y = top + step * i;
        grip = unite(grip, field(w, h, [=](V2 p) {
                         return sdCapsule(p, {c.x - rx, y}, {c.x + rx, y}, rr);
                     }));
    }
    img.fill(shifted(grip, 0, 2), hex(0x000000, 0.45f), 0.0f, 2.0f);
    img.fill(grip, [&](float, float y) {
        // local is the depth below the upper edge of the rib at this row, 0 to 14 px across a rib.
        // On the 152 x 240 pedal, y = 38 is the middle of the first rib and gives 7, so the mix is
        // at one half. The extra eight steps keep the dividend positive above the first rib, since
        // std::fmod keeps its sign.
        float local = std::fmod(y - top + rr + step * 8, step);
        return mix(mix(accent, kWhite, 0.35f), shade(accent, 0.7f), std::clamp(local / (2 * rr), 0.0f, 1.0f));
    });
    drawIcon(img, gBold.text(w, h, label, labelH, {c.x, c.y + half.y - 30.0f}, half.x * 2 - 40), kWhite);
    return img;
}

Image gearButton(char gear) {
    const int size = 176;
    Image img(size, size);
    const float r = size * 0.5f - 8.0f;
    V2 c{size * 0.5f, size * 0.5f - 2.0f};
    // F is green and R is red; any other letter counts as neutral and gets amber. The same accent
    // colours the ring and the lit letter in the row below.
    Color accent = gear == 'F' ? kGreen : (gear == 'R' ? kRed : kAmber);
    buttonBody(img, field(size, size, [=](V2 p) { return sdCircle(p, c, r); }), Tone::Dark);
    img.fill(field(size, size, [=](V2 p) { return sdRing(p, c, r - 11.0f, 7.0f); }), accent);
    drawIcon(img, gBold.text(size, size, std::string(1, gear), 64.0f, {c.x, c.y - 12.0f}), kWhite);
    // The three positions underneath, the current one lit.
    const char gears[3] = {'F', 'N', 'R'};
    for (int i = 0; i < 3; ++i) {
        V2 at{c.x + (i - 1) * 26.0f, c.y + 44.0f};
        Field t = gBold.text(size, size, std::string(1, gears[i]), 15.0f, at);
        img.fill(t, gears[i] == gear ? accent : hex(0xffffff, 0.45f));
    }
    return img;
}

Image engineButton(bool running) {
    const int size = 176;
    Image img(size, size);
    const float r = size * 0.5f - 8.0f;
    V2 c{size * 0.5f, size * 0.5f - 2.0f};
    Color accent = running ? kGreen : kRed;
    buttonBody(img, field(size, size, [=](V2 p) { return sdCircle(p, c, r); }), Tone::Dark);
    Field ring = field(size, size, [=](V2 p) { return sdRing(p, c, r - 11.0f, 7.0f); });
    // The glow is the same ring grown by 3 px with a wide soft edge. It goes under the crisp ring
    // so that only its outer fringe shows.
    if (running) img.fill(ring, withAlpha(accent, 0.55f), 3.0f, 6.0f);  // glow
    img.fill(ring, accent);
    drawIcon(img, iconPower(size, size, {{c.x, c.y - 14.0f}, 36.0f}), running ? mix(kGreen, kWhite, 0.35f) : kWhite);
    drawIcon(img, gBold.text(size, size, running ? "ON" : "START", 17.0f, {c.x, c.y + 42.0f}), kWhite);
    return img;
}

Image steeringWheel() {
    const int size = 384;
    Image img(size, size);
    V2 c{size * 0.5f, size * 0.5f};
    // rimR is the middle of the rim, not its outer edge: the rubber covers radii 142 to 178. With
    // the wheel centred at 192 this leaves 14 px at the edge of the canvas for the shadow.
    const float rimR = 160.0f, rimT = 36.0f, hubR = 54.0f;
    // The side and lower spokes run from well inside the hub out to the rim's middle line, so both
    // ends are buried in the other shapes and the union has no gaps at the joints.
    auto spokes = [=](V2 p) {
        std::vector<V2> left{{c.x - rimR, c.y - 14}, {c.x - 30, c.y - 24}, {c.x - 30, c.y + 30}, {c.x - rimR, c.y + 18}};
        std::vector<V2> right{{c.x + rimR, c.y - 14}, {c.x + 30, c.y - 24}, {c.x + 30, c.y + 30}, {c.x + rimR, c.y + 18}};
        std::vector<V2> down{{c.x - 26, c.y + 30}, {c.x + 26, c.y + 30}, {c.x + 16, c.y + rimR}, {c.x - 16, c.y + rimR}};
        return std::min({sdPolygon(p, left), sdPolygon(p, right), sdPolygon(p, down)}) - 4.0f;
    };
    Field rim = field(size, size, [=](V2 p) { return sdRing(p, c, rimR, rimT); });
    Field whole = unite(unite(rim, field(size, size, spokes)),
                        field(size, size, [=](V2 p) { return sdCircle(p, c, hubR); }));
    img.fill(shifted(whole, 0, 6), kShadow, 0.0f, 10.0f);
    // Light from the upper left over a dark rubber rim and satin spokes.
    img.fill(whole, [=](float x, float y) {
        V2 d = V2{x, y} - c;
        float r = length(d);
        // Cosine of the angle between the outward direction and the light, from 1 at the upper
        // left to -1 at the lower right; (0.6, 0.8) has length 1, so no further scaling is needed.
        // The test on r avoids dividing by zero at the centre.
        float lit = r > 1 ? -(d.x * 0.6f + d.y * 0.8f) / r : 0.0f;
        Color base = r > rimR - rimT * 0.5f - 1 ? hex(0x242a33) : hex(0x39414e);
        if (r > rimR - rimT * 0.5f - 1) {
            float across = (r - rimR) / (rimT * 0.5f);  // -1 inner .. 1 outer
            // A soft highlight around the rim that makes it look round. It is strongest at across
            // = -0.3, a radius of about 154.6, and reaches zero at the outer edge.
            base = mix(base, hex(0x4a5462), std::max(0.0f, 1.0f - std::fabs(across + 0.3f)) * 0.45f);
        }
        return lit > 0 ? mix(base, kWhite, lit * 0.12f) : shade(base, 1.0f + lit * 0.25f);
    });
    // Grips where the thumbs rest.
    Field grips{size, size, std::vector<float>(static_cast<size_t>(size) * size, 1e9f)};
    for (int side = 0; side < 2; ++side) {
        for (int k = -5; k <= 5; ++k) {
            // Eleven short ribs on each side, centred on the left (kPi) and right (0) of the wheel
            // and spread over 0.425 radians, about 24 degrees, up and down. The steps of 0.085
            // radians are 13.6 px along the middle of the rim.
            float a = (side == 0 ? kPi : 0.0f) + k * 0.085f;
            V2 n{std::cos(a), std::sin(a)};
            V2 a0 = c + n * (rimR - rimT * 0.32f), a1 = c + n * (rimR + rimT * 0.32f);
            grips = unite(grips, field(size, size, [=](V2 p) { return sdCapsule(p, a0, a1, 2.2f); }));
        }
    }
    img.fill(grips, hex(0x0e1116, 0.75f));
    // Top-centre marker shows how far the wheel is turned.
    img.fill(intersect(rim, field(size, size, [=](V2 p) {
                 return sdBox(p, {c.x, c.y - rimR}, {11.0f, rimT}, 0.0f);
             })),
             kAmber);
    // Stroking the union draws the border around the outer edge and the openings between the
    // spokes, with no line across the joints. The hub cap is painted afterwards and carries its
    // own border.
    img.stroke(whole, kBorder, 2.0f);
    Field hub = field(size, size, [=](V2 p) { return sdCircle(p, c, hubR - 10.0f); });
    img.fill(hub, radial({c.x - 12, c.y - 14}, hubR, hex(0x4a5361), hex(0x1d2430)));
    img.stroke(hub, hex(0xffffff, 0.5f), 2.0f);
    drawIcon(img, gBold.text(size, size, "H", 30.0f, c), kAmber);
    return img;
}

// ---- menus ----------------------------------------------------------------

// `place` (may be empty) goes in small letters under the title.
Image banner(const std::string& lead, const std::string& tail, const std::string& place = "") {
    const int w = 512, h = 128;
    Image img(w, h);
    V2 c{w * 0.5f, h * 0.5f - 2.0f};
    Field pill = field(w, h, [=](V2 p) { return sdBox(p, c, {w * 0.5f - 10.0f, 46.0f}, 46.0f); });
    img.fill(shifted(pill, 0, 4), kShadow, 0.0f, 7.0f);
    img.fill(pill, vgrad(c.y - 46, hex(0x2b3444, 0.88f), c.y + 46, hex(0x151a22, 0.88f)));
    img.stroke(pill, kBorder, 2.0f);
    // Amber chevrons at both ends.
    for (int side = -1; side <= 1; side += 2) {
        float x0 = c.x + side * (w * 0.5f - 58.0f);
        // k flips the chevron with the side, which puts the tip 6 px outwards from x0 and makes
        // both ends point away from the text.
        Field chev = field(w, h, [=](V2 p) {
            float k = static_cast<float>(side);
            return std::min(sdCapsule(p, {x0 - 10 * k, c.y - 16}, {x0 + 6 * k, c.y}, 5.0f),
                            sdCapsule(p, {x0 + 6 * k, c.y}, {x0 - 10 * k, c.y + 16}, 5.0f));
        });
        img.fill(chev, kAmber);
    }
    const std::string text = tail.empty() ? lead : lead + " " + tail;
    const float cap = place.empty() ? 44.0f : 36.0f;
    const V2 tc = place.empty() ? c : V2{c.x, c.y - 13.0f};
    Field t = gBold.text(w, h, text, cap, tc, w - 200.0f);
    const float full = gBold.advanceWidth(text, cap);
    // The x where the tail's colour begins. The text is centred on c.x, so its left edge is at c.x
    // - full / 2; adding the width of lead and 6 px lands in the space before tail. The widths are
    // taken at the requested height, so this lines up for text that fits the 312 px limit
    // unshrunk.
    const float split = c.x - full * 0.5f + gBold.advanceWidth(lead, cap) + 6.0f;
    img.fill(shifted(t, 0, 3), hex(0x000000, 0.4f), 0.5f, 3.0f);
    img.fill(t, [=](float x, float) { return (!tail.empty() && x > split) ? kAmber : kWhite; });
    if (!place.empty()) {
        Field pl = gBook.text(w, h, place, 21.0f, {c.x, c.y + 25.0f}, w - 190.0f);
        img.fill(pl, hex(0xffffff, 0.85f));
    }
    return img;
}

Image levelTile(int n, bool selected) {
    const int s = 256;
    Image img(s, s);
    V2 c{s * 0.5f, s * 0.5f - 3.0f};
    // lockOverlay draws a card with the same canvas, centre, half size and corner radius to cover
    // this one. Change the two together or the tile will show around the lock.
    Field card = field(s, s, [=](V2 p) { return sdBox(p, c, {114.0f, 114.0f}, 30.0f); });
    // The halo is drawn before the shadow and the card, so only the part beyond the card's edge
    // stays visible.
    if (selected) img.fill(card, withAlpha(kAmber, 0.75f), 6.0f, 8.0f);  // halo
    img.fill(shifted(card, 0, 5), kShadow, 0.0f, 8.0f);
    if (selected)
        img.fill(card, vgrad(c.y - 114, hex(0x58d277), c.y + 114, hex(0x2a8f45)));
    else
        img.fill(card, vgrad(c.y - 114, hex(0x2e3747, 0.92f), c.y + 114, hex(0x181d26, 0.92f)));
    img.stroke(card, selected ? kWhite : kBorder, selected ? 3.0f : 2.0f);
    // Header strip with the word LEVEL.
    Field head = intersect(offset(card, -8.0f), field(s, s, [=](V2 p) { return p.y - (c.y - 62.0f); }));
    img.fill(head, selected ? hex(0x1d2430, 0.35f) : hex(0x000000, 0.25f));
    Field word = gBold.text(s, s, "LEVEL", 24.0f, {c.x, c.y - 84.0f});
    img.fill(word, selected ? kWhite : kAmber);
    Field num = gBold.text(s, s, std::to_string(n), 92.0f, {c.x, c.y + 14.0f}, 190.0f);
    img.fill(shifted(num, 0, 4), hex(0x000000, 0.35f), 1.0f, 4.0f);
    img.fill(num, selected ? kWhite : hex(0xffffff, 0.9f));
    // A strip of road along the bottom edge.
    const float ry = c.y + 84.0f;
    Field road = intersect(offset(card, -8.0f), field(s, s, [=](V2 p) { return std::fabs(p.y - ry) - 12.0f; }));
    img.fill(road, hex(0x3b3f45, selected ? 0.85f : 0.9f));
    Field dashes = intersect(road, field(s, s, [=](V2 p) {
                                 // Repeats every 32 px with a dash 16 px long. 1000 leaves a
                                 // remainder of 8, so u = 8 at x = 0 and the dashes cover x from 0
                                 // to 16, 32 to 48 and so on. Intersecting with the road cuts them
                                 // off at the rounded card edge.
                                 float u = std::fmod(p.x + 1000.0f, 32.0f);
                                 return std::max(std::fabs(p.y - ry) - 2.0f, std::fabs(u - 16.0f) - 8.0f);
                             }));
    img.fill(dashes, hex(0xffffff, 0.85f));
    return img;
}

Image starSprite(bool filled) {
    const int s = 128;
    Image img(s, s);
    V2 c{s * 0.5f, s * 0.5f + 2.0f};
    Field star = field(s, s, [=](V2 p) { return sdStar(p, c, 54.0f, 23.0f, 5) - 4.0f; });
    img.fill(shifted(star, 0, 4), kShadow, 0.0f, 6.0f);
    if (filled) {
        // Painting the star 3 px larger in brown and then at its own size in gold leaves a 3 px
        // rim. In the other order the brown would cover the gold.
        img.fill(star, hex(0x9a6210), 3.0f);
        img.fill(star, vgrad(c.y - 54, hex(0xffe27a), c.y + 44, hex(0xe39a1f)));
        Field glint = field(s, s, [=](V2 p) { return sdCapsule(p, {c.x - 14, c.y - 20}, {c.x - 4, c.y - 30}, 4.0f); });
        img.fill(glint, hex(0xffffff, 0.7f));
    } else {
        img.fill(star, hex(0x0c0f14, 0.7f), 3.0f);
        img.fill(star, kPanel);
        img.stroke(star, hex(0xffffff, 0.45f), 2.0f);
    }
    return img;
}

Image coin(int s) {
    Image img(s, s);
    V2 c{s * 0.5f, s * 0.5f};
    const float r = s * 0.5f - 8.0f;
    Field disk = field(s, s, [=](V2 p) { return sdCircle(p, c, r); });
    img.fill(shifted(disk, 0, 3), kShadow, 0.0f, 5.0f);
    img.fill(disk, hex(0xa8700f));
    // The gold disc is inset by 3 px, so the brown beneath remains as the coin's edge. The
    // gradient's centre is up and to the left of the coin's, which puts the light on the same side
    // as on the steering wheel.
    img.fill(offset(disk, -3.0f), radial({c.x - r * 0.3f, c.y - r * 0.35f}, r * 1.3f, hex(0xffe38a), hex(0xe39a1f)));
    img.stroke(offset(disk, -r * 0.18f), hex(0xb57a12, 0.9f), 3.0f);
    Field dollar = gBold.text(s, s, "$", r * 0.95f, c);
    // A light copy 2 px lower, under the dark sign, reads as a lit lower edge and makes the sign
    // look stamped into the metal.
    img.fill(shifted(dollar, 0, 2), hex(0xffffff, 0.45f), 0.0f, 1.5f);
    img.fill(dollar, hex(0x8a560c));
    return img;
}

// The dialog and results panel: a rounded card with a title band.
Image panelOf(Color fill) {
    const int w = 720, h = 440;
    Image img(w, h);
    V2 c{w * 0.5f, h * 0.5f - 3.0f};
    Field panel = field(w, h, [=](V2 p) { return sdBox(p, c, {w * 0.5f - 12.0f, h * 0.5f - 14.0f}, 32.0f); });
    img.fill(shifted(panel, 0, 6), hex(0x000000, 0.45f), 0.0f, 12.0f);
    img.fill(panel, fill);
    // The band is everything in the inset panel above y = 96, and the amber rule just below is
    // centred on y = 98. Both are canvas positions and do not follow w or h, so move them as a
    // pair.
    Field title = intersect(offset(panel, -6.0f), field(w, h, [](V2 p) { return p.y - 96.0f; }));
    img.fill(title, hex(0xffffff, 0.06f));
    img.fill(field(w, h, [=](V2 p) { return sdBox(p, {c.x, 98.0f}, {w * 0.5f - 60.0f, 1.0f}, 1.0f); }),
             withAlpha(kAmber, 0.8f));
    img.stroke(panel, kBorder, 2.0f);
    return img;
}

Image dialogPanel() { return panelOf(kPanel); }

// Dialogs that rise over a screen hide it: nothing beneath reads through.
Image dialogPanelSolid() { return panelOf(kPanelSolid); }

Image lockOverlay() {
    const int s = 256;
    Image img(s, s);
    V2 c{s * 0.5f, s * 0.5f - 3.0f};
    Field card = field(s, s, [=](V2 p) { return sdBox(p, c, {114.0f, 114.0f}, 30.0f); });
    // Opaque: the tile's number must not show in pieces around the padlock.
    img.fill(card, hex(0x4a505a));
    // The lock sits 6 px above the card's centre at 76 px per icon unit. It is filled directly,
    // not through drawIcon, to get its own shadow and a light gradient.
    Field lock = iconPadlock(s, s, {{c.x, c.y - 6.0f}, 76.0f});
    img.fill(shifted(lock, 0, 4), hex(0x000000, 0.4f), 0.0f, 6.0f);
    img.fill(lock, vgrad(c.y - 60, hex(0xffffff), c.y + 60, hex(0xcfd5dd)));
    return img;
}

Image lockIcon() {
    const int s = 128;
    Image img(s, s);
    drawIcon(img, iconPadlock(s, s, {{s * 0.5f, s * 0.5f}, 54.0f}), kWhite);
    return img;
}

Image timeBar(bool background, Color fill) {
    // The fill is made to lie centred inside the background. The background bar is 504 px wide and
    // 40 px high, the fill 492 by 32, which leaves 6 px at each end and 4 px above and below. The
    // fill argument has no effect when background is true.
    const int w = background ? 512 : 500, h = background ? 48 : 36;
    Image img(w, h);
    V2 c{w * 0.5f, h * 0.5f};
    const float hh = h * 0.5f - (background ? 4.0f : 2.0f);
    Field bar = field(w, h, [=](V2 p) { return sdBox(p, c, {w * 0.5f - 4.0f, hh}, hh); });
    if (background) {
        img.fill(bar, kPanel);
        img.stroke(bar, kBorder, 2.0f);
    } else {
        img.fill(bar, vgrad(c.y - hh, mix(fill, kWhite, 0.25f), c.y + hh, shade(fill, 0.8f)));
        // The inset body above c.y - 2, so the shine covers a little less than the upper half and
        // stays 3 px from the edge.
        Field shine = intersect(offset(bar, -3.0f), field(w, h, [=](V2 p) { return p.y - c.y + 2.0f; }));
        img.fill(shine, hex(0xffffff, 0.22f));
    }
    return img;
}

Image logo() {
    const int w = 1024, h = 288;
    Image img(w, h);
    V2 c{w * 0.5f, 124.0f};
    // The field is asked to be exact out to 22 px, because the outline grows it by 11 px and the
    // shadow adds a soft edge 10 px wide on top. The default reach of 12 would not cover that. The
    // 0 for the width means no shrinking.
    Field t = gBold.text(w, h, "HAULER", 150.0f, c, 0.0f, 22.0f);
    img.fill(shifted(t, 0, 10), hex(0x000000, 0.45f), 11.0f, 10.0f);
    // The outlines go from widest to narrowest, each covering the middle of the last: dark at 11
    // px, white at 5 px, then the gold letters at their own size. What remains is two nested
    // borders.
    img.fill(t, kPanelSolid, 11.0f);
    img.fill(t, kWhite, 5.0f);
    img.fill(t, [=](float, float y) {
        float k = std::clamp((y - (c.y - 75)) / 150.0f, 0.0f, 1.0f);
        Color top = hex(0xffe07a), midc = hex(0xf2b233), bot = hex(0xe0781e);
        // Two gradients joined at the middle. y from 49 to 199 maps to k from 0 to 1; at y = 124 k
        // is 0.5 and both halves give midc, so there is no step between them.
        return k < 0.5f ? mix(top, midc, k * 2) : mix(midc, bot, (k - 0.5f) * 2);
    });
    Field shine = intersect(offset(t, -6.0f), field(w, h, [=](V2 p) { return p.y - (c.y - 22.0f); }));
    img.fill(shine, hex(0xffffff, 0.25f));
    // Road underline with a dashed centre line.
    const float ry = 248.0f;
    Field road = field(w, h, [=](V2 p) { return sdBox(p, {c.x, ry}, {360.0f, 16.0f}, 16.0f); });
    img.fill(shifted(road, 0, 4), hex(0x000000, 0.35f), 0.0f, 5.0f);
    img.fill(road, hex(0x3b3f45));
    img.stroke(road, kBorder, 2.0f);
    Field dash = field(w, h, [=](V2 p) {
        float u = std::fmod(p.x - (c.x - 340.0f) + 4000.0f, 56.0f);
        // Three limits combined by max: the line is 5 px high, each dash is 28 px of a 56 px
        // period, and nothing is drawn more than 330 px from the centre. That last limit keeps the
        // dashes inside the road's rounded ends.
        return std::max({std::fabs(p.y - ry) - 2.5f, std::fabs(u - 28.0f) - 14.0f, std::fabs(p.x - c.x) - 330.0f});
    });
    img.fill(dash, kWhite);
    return img;
}

Image loadingOverlay() {
    const int w = 1280, h = 720;
    Image img(w, h);
    img.paintAll(solid(hex(0x1d2430, 0.92f)));
    V2 c{w * 0.5f, h * 0.5f - 30.0f};
    img.fill(field(w, h, [=](V2 p) { return sdRing(p, c, 44.0f, 10.0f); }), hex(0xffffff, 0.15f));
    // The amber part starts at the top of the ring and runs clockwise: centred 0.9 radians past
    // straight up and 0.9 wide on each side, it covers 1.8 radians, about 103 degrees. The round
    // caps add a little at both ends.
    img.fill(field(w, h, [=](V2 p) { return sdArc(p, c, 44.0f, -kPi / 2 + 0.9f, 0.9f, 10.0f); }), kAmber);
    drawIcon(img, gBold.text(w, h, "LOADING...", 34.0f, {c.x, c.y + 100.0f}), kWhite);
    return img;
}

Image whiteSquare() {
    Image img(4, 4);
    img.paintAll(solid(kWhite));
    return img;
}

Image shadowBlob() {
    const int s = 128;
    Image img(s, s);
    img.paintAll([=](float x, float y) {
        float r = length(V2{x, y} - V2{s * 0.5f, s * 0.5f}) / (s * 0.5f);
        // The exponential alone would still be about 4 percent at the rim and leave a visible
        // circle; the factor 1 - r * r brings it to zero there. Alpha is 0.7 in the centre and
        // about 0.24 at half the radius.
        float a = r >= 1 ? 0.0f : 0.7f * std::exp(-r * r * 3.2f) * (1 - r * r);
        return hex(0x000000, a);
    });
    return img;
}

Image heart() {
    const int s = 96;
    Image img(s, s);
    Field f = iconHeart(s, s, {{s * 0.5f, s * 0.5f}, 38.0f});
    img.fill(shifted(f, 0, 3), kShadow, 0.0f, 4.0f);
    img.fill(f, kWhite, 3.0f);
    img.fill(f, vgrad(16, hex(0xff7a7a), 80, hex(0xc83636)));
    return img;
}

Image clockIcon() {
    const int s = 96;
    Image img(s, s);
    drawIcon(img, iconClock(s, s, {{s * 0.5f, s * 0.5f}, 40.0f}), kWhite);
    return img;
}

// ---- world textures -------------------------------------------------------

Color asphaltAt(float x, float y, int pw, int ph) {
    float n = tileFbm(x, y, 32, pw, ph, 11u, 5);
    // Hashing the whole-number pixel position gives each pixel a repeatable value with no random
    // state, so the result does not depend on which thread draws it or when.
    uint32_t hsh = hash32(static_cast<uint32_t>(x) * 92821u ^ static_cast<uint32_t>(y) * 68917u ^ 0x5bd1e995u);
    // Of the 100 remainders, 0 to 4 make a light speck and 96 to 99 a dark one; the rest leave the
    // noise alone.
    float speck = (hsh % 100 < 5) ? 0.1f : ((hsh % 100 > 95) ? -0.08f : 0.0f);
    return shade(hex(0x3b3f45), 0.92f + n * 0.16f + speck);
}

Image asphaltRoad() {
    const int w = 256, h = 512;
    Image img(w, h);
    img.paintAll([=](float x, float y) {
        Color c = asphaltAt(x, y, w, h);
        bool edge = (x > 14 && x < 24) || (x > 232 && x < 242);
        // The painted dash is 256 px of the 512 px height, so repeated along the road the dashes
        // and the gaps are equally long. The edge lines are mirror images about the middle, x =
        // 128.
        bool dash = x > 123 && x < 133 && y > 64 && y < 320;
        if (edge || dash) {
            float wear = tileFbm(x, y, 16, w, h, 77u, 3);
            c = mix(c, hex(0xf1f1ec), 0.8f + 0.2f * wear);
        }
        return c;
    });
    return img;
}

Image sidewalk() {
    const int s = 256;
    Image img(s, s);
    img.paintAll([=](float x, float y) {
        const int slab = 64;
        // The texture holds 4 x 4 slabs. Each gets its own tint from a hash of its indices; sx * 7
        // is at most 21, less than the 131 between rows, so no two slabs share a key.
        int sx = static_cast<int>(x) / slab, sy = static_cast<int>(y) / slab;
        float lx = std::fmod(x, static_cast<float>(slab)), ly = std::fmod(y, static_cast<float>(slab));
        float tint = (hash32(static_cast<uint32_t>(sx * 7 + sy * 131 + 5)) % 1000) / 1000.0f;
        float n = tileFbm(x, y, 16, s, s, 23u, 4);
        Color c = shade(hex(0xc9c9c4), 0.95f + tint * 0.07f + (n - 0.5f) * 0.08f);
        // Distance to the nearest slab edge. Both neighbours darken 1.5 px, which makes a joint 3
        // px wide, and because 64 divides 256 the joint also closes across the border of a
        // repeated texture.
        float joint = std::min(std::min(lx, slab - lx), std::min(ly, slab - ly));
        if (joint < 1.5f) c = shade(c, 0.78f);
        else if (joint < 2.5f) c = shade(c, 0.9f);
        return c;
    });
    return img;
}

Image grass() {
    const int s = 256;
    Image img(s, s);
    img.paintAll([=](float x, float y) {
        float n = tileFbm(x, y, 64, s, s, 31u, 5);
        float m = tileFbm(x, y, 8, s, s, 37u, 2);
        uint32_t hsh = hash32(static_cast<uint32_t>(x) * 7919u ^ static_cast<uint32_t>(y) * 104729u);
        // About 12 percent of the pixels are lightened and 9 percent darkened, on top of two
        // noises: the coarse one shifts the hue and the fine one the brightness.
        float blade = (hsh % 100 < 12) ? 0.07f : ((hsh % 100 > 90) ? -0.07f : 0.0f);
        Color c = mix(hex(0x6fa35a), hex(0x8fae55), n * 0.6f);
        return shade(c, 0.9f + m * 0.15f + blade);
    });
    return img;
}

Image windowGrid(uint32_t wallRgb, bool bricks) {
    const int s = 256;
    Image img(s, s);
    const Color wall = hex(wallRgb);
    img.paintAll([=](float x, float y) {
        // Position inside a 128 px bay, so the 256 px texture shows two windows by two. From here
        // on, later steps overwrite earlier ones: wall, bricks, storey band, sill, frame and last
        // the glass with its reflection.
        const float cx = std::fmod(x, 128.0f), cy = std::fmod(y, 128.0f);
        float n = tileFbm(x, y, 32, s, s, 41u, 4);
        Color c = shade(wall, 0.94f + n * 0.1f);
        if (bricks) {
            int row = static_cast<int>(y) / 8;
            // Bricks are 32 x 8 px and odd rows are moved by half a brick. The texture has 32
            // rows, an even number, so the pattern carries on correctly when it is stacked.
            float bx = std::fmod(x + (row % 2) * 16.0f, 32.0f);
            float by = std::fmod(y, 8.0f);
            if (by < 1.2f || bx < 1.2f) c = shade(mix(c, hex(0xd8cfc2), 0.55f), 1.0f);
            else c = shade(c, 0.95f + (hash32(static_cast<uint32_t>(row * 977 + static_cast<int>((x + (row % 2) * 16.0f) / 32))) % 100) / 1000.0f);
        }
        if (cy > 120.0f) c = shade(c, 0.82f);  // storey band
        const bool inFrame = cx > 26 && cx < 102 && cy > 22 && cy < 100;
        // The glass is 5 px smaller than the frame on every side, and the frame colour applies
        // only between the two. Sill, frame and glass share these numbers, so resize them
        // together.
        const bool inGlass = cx > 31 && cx < 97 && cy > 27 && cy < 95;
        const bool inSill = cx > 22 && cx < 106 && cy >= 100 && cy < 107;
        if (inSill) c = shade(mix(wall, kWhite, 0.45f), 0.95f);
        if (inFrame && !inGlass) c = hex(0xf1ede4);
        if (inGlass) {
            float t = (cy - 27) / 68.0f;
            c = mix(hex(0x5d7da0), hex(0x24344a), t);
            // Constant along a slanted line, so the range from 30 to 44 is a diagonal reflection.
            // At the top of the glass it covers cx from 61 to 75 and moves left by 0.8 px for each
            // row down.
            float diag = cx - 31 + (cy - 27) * 0.8f;
            if (diag > 30 && diag < 44) c = mix(c, kWhite, 0.22f);
            if (std::fabs(cx - 64) < 1.6f) c = hex(0xf1ede4);  // mullion
        }
        return c;
    });
    return img;
}

Image checker() {
    const int s = 256;
    Image img(s, s);
    img.paintAll([](float x, float y) {
        int k = static_cast<int>(x) / 32 + static_cast<int>(y) / 32;
        return (k % 2 == 0) ? hex(0xf4f4f2) : hex(0x1b1d21);
    });
    return img;
}

Image startBox() {
    const int w = 512, h = 256;
    Image img(w, h);
    img.paintAll([=](float x, float y) { return asphaltAt(x, y, w, h); });
    Field frame = field(w, h, [=](V2 p) { return sdBox(p, {w * 0.5f, h * 0.5f}, {w * 0.5f - 14.0f, h * 0.5f - 14.0f}, 0.0f); });
    // The stroke lies inside the field's edge, so the painted line covers 14 to 26 px from the
    // border of the texture.
    img.stroke(frame, hex(0xf1f1ec, 0.95f), 12.0f);
    img.fill(gBold.text(w, h, "START", 104.0f, {w * 0.5f, h * 0.5f}, w - 120.0f), hex(0xf1f1ec, 0.95f));
    return img;
}

Image coneStripes() {
    const int w = 128, h = 256;
    Image img(w, h);
    img.paintAll([=](float x, float y) {
        float v = y / h;
        bool band = (v > 0.28f && v < 0.42f) || (v > 0.58f && v < 0.70f);
        float n = tileFbm(x, y, 16, w, h, 53u, 3);
        Color c = band ? hex(0xf4f4f0) : hex(0xff7a1a);
        return shade(c, 0.95f + n * 0.08f);
    });
    return img;
}

Image barrierStripes() {
    const int w = 512, h = 128;
    Image img(w, h);
    img.paintAll([=](float x, float y) {
        const float period = 64.0f;
        // x + y is constant along a diagonal, which gives stripes at 45 degrees, each 64 px wide
        // along x. The texture holds 8 stripes across and 2 down, both even, so red and white
        // still alternate where copies meet.
        float v = (x + y) / period;
        float fr = v - std::floor(v);
        int band = static_cast<int>(std::floor(v));
        // Distance in pixels, measured across the stripe, to its nearer edge; the division by the
        // square root of 2 turns the distance along x into that. On an edge k is 0.5 and both
        // colours are mixed equally, and half a pixel away it is 0, so the edges are smoothed over
        // one pixel.
        float edgePx = std::min(fr, 1 - fr) * period / 1.41421356f;
        Color mine = (band % 2 == 0) ? kRed : hex(0xf4f4f0);
        Color other = (band % 2 == 0) ? hex(0xf4f4f0) : kRed;
        float k = std::clamp(0.5f - edgePx, 0.0f, 0.5f);
        return mix(mine, other, k);
    });
    return img;
}

Image skyGradient() {
    const int w = 16, h = 256;
    Image img(w, h);
    img.paintAll([=](float, float y) {
        float t = y / h;  // 0 top, 1 horizon
        // The power holds the deep blue longer near the top: halfway down, the mix is about 0.33
        // instead of 0.5.
        return mix(hex(0x3a78c9), hex(0xd3e9f8), std::pow(t, 1.6f));
    });
    return img;
}

// ---- the catalogue --------------------------------------------------------

// The application icon for the desktop menus: a truck with a box trailer on a
// road under a blue sky, drawn at each size rather than scaled so small
// icons stay crisp. Laid out on a 256 grid.
Image appIcon(int s) {
    Image img(s, s);
    // Pixels per unit of the 256 grid, so 0.125 for a 32 px icon. Positions and sizes below are
    // multiplied by u, and a new part must be too, or it will fit at one size only.
    const float u = s / 256.0f;
    V2 c{s * 0.5f, s * 0.5f};
    Field tile = field(s, s, [=](V2 p) { return sdBox(p, c, {s * 0.5f - 8 * u, s * 0.5f - 8 * u}, 52 * u); });
    img.fill(shifted(tile, 0, 3 * u), kShadow, 0.0f, 4 * u);
    img.fill(tile, vgrad(10 * u, hex(0x7cc6f0), 200 * u, hex(0x2f7fc1)));
    Field road = intersect(tile, field(s, s, [=](V2 p) { return 178 * u - p.y; }));
    img.fill(road, hex(0x3b3f45));
    Field dash = intersect(tile, field(s, s, [=](V2 p) {
        float x = std::fmod(p.x + 4000.0f * u, 48 * u);
        return std::max(std::fabs(p.y - 212 * u) - 3 * u, std::fabs(x - 24 * u) - 12 * u);
    }));
    img.fill(dash, kWhite);
    Field trailer = field(s, s, [=](V2 p) { return sdBox(p, {92 * u, 128 * u}, {58 * u, 38 * u}, 8 * u); });
    Field cab = field(s, s, [=](V2 p) {
        return roundPoly(p, {{156 * u, 108 * u}, {196 * u, 108 * u}, {222 * u, 140 * u}, {222 * u, 168 * u}, {156 * u, 168 * u}},
                         4 * u);
    });
    Field body = unite(trailer, cab);
    img.fill(shifted(body, 0, 4 * u), kShadow, 0.0f, 5 * u);
    img.fill(trailer, vgrad(90 * u, hex(0xffd36b), 166 * u, hex(0xe0961e)));
    img.fill(cab, vgrad(108 * u, hex(0xf06a6a), 168 * u, hex(0xb83232)));
    img.fill(field(s, s, [=](V2 p) {
                 return roundPoly(p, {{164 * u, 116 * u}, {192 * u, 116 * u}, {210 * u, 140 * u}, {164 * u, 140 * u}}, 2 * u);
             }),
             hex(0x1d2430));
    // At small sizes 3 * u falls below a pixel, 0.375 at 32 px, so the outline is held to at least
    // 1 px to remain visible.
    img.stroke(body, hex(0xffffff, 0.85f), std::max(1.0f, 3 * u));
    for (float wx : {66.0f, 118.0f, 192.0f}) {
        Field wheel = field(s, s, [=](V2 p) { return sdCircle(p, {wx * u, 170 * u}, 17 * u); });
        img.fill(wheel, hex(0x15181d));
        img.fill(field(s, s, [=](V2 p) { return sdCircle(p, {wx * u, 170 * u}, 7 * u); }), hex(0xb8bec7));
    }
    img.stroke(tile, kBorder, std::max(1.0f, 3 * u));
    return img;
}

void addAppIcons() {
    for (int size : {32, 48, 64, 128, 256, 512})
        add("Icons/hauler_" + std::to_string(size), [size] { return appIcon(size); });
}

// Only registers jobs; nothing is drawn until the pool in main runs them. The paths double as
// output file names, and each must appear once or a later sprite will overwrite an earlier one.
void catalogue() {
    const Color green = kGreen, red = kRed;
    add("2D/GamePlay/Race", [=] { return pedal(152, 240, green, "GAS", 6); });
    // The pedals name their pressed sprite with a trailing 1, so they are registered by hand and
    // not through addButton, which would append _pressed. The pedal is drawn again for it.
    add("2D/GamePlay/Race1", [=] { return pressedOf(pedal(152, 240, green, "GAS", 6)); });
    add("2D/GamePlay/Break", [=] { return pedal(192, 208, red, "BRAKE", 5); });
    add("2D/GamePlay/Break1", [=] { return pressedOf(pedal(192, 208, red, "BRAKE", 5)); });
    add("2D/GamePlay/Gear1", [] { return gearButton('F'); });
    add("2D/GamePlay/Gear2", [] { return gearButton('N'); });
    add("2D/GamePlay/Gear3", [] { return gearButton('R'); });
    add("2D/GamePlay/EngineOn", [] { return engineButton(true); });
    add("2D/GamePlay/EngineOff", [] { return engineButton(false); });

    add("2D/LevelSelection/Levels Text/l0", [] { return banner("FREE MODE", "", hauler_tools::kLevelPlaces[0]); });
    // kLevelPlaces needs at least 21 entries: index 0 is used for free mode above and 1 to 20
    // here.
    for (int n = 1; n <= 20; ++n) {
        add("2D/LevelSelection/Levels Text/l" + std::to_string(n),
            [n] { return banner("LEVEL", std::to_string(n), hauler_tools::kLevelPlaces[n]); });
        add("2D/LevelSelection/Levels/" + std::to_string(n), [n] { return levelTile(n, true); });
        // A leading zero marks the unselected tile: Levels/7 is the selected one and Levels/07 the
        // plain one, and for two digits Levels/12 and Levels/012.
        add("2D/LevelSelection/Levels/0" + std::to_string(n), [n] { return levelTile(n, false); });
    }

    const int big = 160;
    // Returns a function that draws the button later. The inner lambda copies its arguments,
    // because by the time the job runs both the call and catalogue() itself have ended.
    auto round = [big](Tone t, Icon icon, Color ic = kWhite, float sc = 0.62f) {
        return [=] { return roundButton(big, t, icon, ic, sc); };
    };
    addButton("2D/UI/steering_wheel", steeringWheel);
    addButton("2D/UI/horn", round(Tone::Dark, iconHorn));
    addButton("2D/UI/light_on", [] {
        Image img = roundButton(160, Tone::Dark, nullptr);
        // Repeats the centre and icon scale that roundButton uses at size 160, {80, 78} and 72 *
        // 0.62, about 45. The headlight is drawn here because it needs several fills with
        // different colours, which a single icon cannot give.
        Frame f{{80.0f, 78.0f}, 45.0f};
        img.fill(headlightBeams(160, 160, f), hex(0xffd75e, 0.55f), 3.0f, 6.0f);
        drawIcon(img, unite(headlightBody(160, 160, f), headlightBeams(160, 160, f)), hex(0xffd75e));
        return img;
    });
    addButton("2D/UI/light_off", [] {
        Image img = roundButton(160, Tone::Dark, nullptr);
        Frame f{{80.0f, 78.0f}, 45.0f};
        drawIcon(img, headlightBody(160, 160, f), hex(0xffffff, 0.55f));
        img.fill(headlightBeams(160, 160, f), hex(0xffffff, 0.25f));
        return img;
    });
    addButton("2D/UI/camera", round(Tone::Dark, iconCamera));
    addButton("2D/UI/pause", round(Tone::Dark, iconPause));
    addButton("2D/UI/skip", round(Tone::Amber, iconSkip));
    addButton("2D/UI/next", round(Tone::Green, iconNext));
    addButton("2D/UI/play", round(Tone::Green, iconPlay));
    addButton("2D/UI/back", round(Tone::Dark, iconBack));
    addButton("2D/UI/arrow_left", round(Tone::Dark, [](int w, int h, Frame f) { return iconChevron(w, h, f, false); }));
    addButton("2D/UI/arrow_right", round(Tone::Dark, [](int w, int h, Frame f) { return iconChevron(w, h, f, true); }));
    addButton("2D/UI/restart", round(Tone::Dark, iconRestart));
    addButton("2D/UI/home", round(Tone::Dark, iconHome));
    addButton("2D/UI/sound_on", round(Tone::Dark, iconSoundOn));
    addButton("2D/UI/sound_off", round(Tone::Dark, iconSoundOff));
    addButton("2D/UI/rate", round(Tone::Amber, iconStar));
    addButton("2D/UI/close", [] { return roundButton(128, Tone::Red, iconCross); });
    addButton("2D/UI/yes", [] { return pillButton(256, 112, Tone::Green, "YES", iconCheck); });
    addButton("2D/UI/no", [] { return pillButton(256, 112, Tone::Red, "NO", iconCross); });
    addButton("2D/UI/ok", [] { return pillButton(256, 112, Tone::Green, "OK"); });
    addButton("2D/UI/select", [] { return pillButton(288, 112, Tone::Green, "SELECT", iconCheck); });
    addButton("2D/UI/buy", [] { return pillButton(288, 112, Tone::Amber, "BUY", iconCart); });
    addButton("2D/UI/button_green", [] { return plainButton(320, 112, Tone::Green); });
    addButton("2D/UI/button_red", [] { return plainButton(320, 112, Tone::Red); });
    addButton("2D/UI/button_amber", [] { return plainButton(320, 112, Tone::Amber); });
    addButton("2D/UI/button_dark", [] { return plainButton(320, 112, Tone::Dark); });

    add("2D/UI/dialog_panel", dialogPanel);
    add("2D/UI/dialog_panel_solid", dialogPanelSolid);
    add("2D/UI/star", [] { return starSprite(true); });
    add("2D/UI/star_empty", [] { return starSprite(false); });
    add("2D/UI/lock", lockOverlay);
    add("2D/UI/lock_icon", lockIcon);
    add("2D/UI/timebar_bg", [] { return timeBar(true, kGreen); });
    add("2D/UI/timebar_fill", [=] { return timeBar(false, green); });
    add("2D/UI/timebar_fill_amber", [] { return timeBar(false, kAmber); });
    add("2D/UI/timebar_fill_red", [=] { return timeBar(false, red); });
    add("2D/UI/cash", [] { return coin(128); });
    add("2D/UI/life", heart);
    add("2D/UI/clock", clockIcon);
    add("2D/UI/logo", logo);
    add("2D/UI/loading", loadingOverlay);
    add("2D/UI/white", whiteSquare);
    add("2D/UI/shadow_blob", shadowBlob);

    add("Textures/sky_gradient", skyGradient);
    add("Textures/asphalt_road", asphaltRoad);
    add("Textures/sidewalk", sidewalk);
    add("Textures/grass", grass);
    add("Textures/building_window_grid", [] { return windowGrid(0xd8c49a, false); });
    // Same arguments as the entry above, so the two names hold the same picture.
    add("Textures/building_window_grid_sand", [] { return windowGrid(0xd8c49a, false); });
    add("Textures/building_window_grid_brick", [] { return windowGrid(0xa9553f, true); });
    add("Textures/building_window_grid_slate", [] { return windowGrid(0x6b7683, false); });
    add("Textures/building_window_grid_teal", [] { return windowGrid(0x4f8f8c, false); });
    add("Textures/building_window_grid_cream", [] { return windowGrid(0xede3c8, false); });
    add("Textures/checker", checker);
    add("Textures/start_box", startBox);
    add("Textures/cone_stripes", coneStripes);
    add("Textures/barrier_stripes", barrierStripes);
    addAppIcons();
}

// Grid of sprites on a grey checkerboard, for eyeballing the set.
Image contactSheet(const std::vector<Named>& all) {
    const int cell = 200, cols = 10;
    std::vector<const Named*> pick;
    // The level sprites are thinned out, since their tiles and banners differ little. The prefix
    // also matches the Levels Text folder. What is kept of them is tile 7 in both states and the
    // banners l0, l1 and l10 to l19, because the search for /l1 finds those as well.
    for (const auto& n : all)
        if (n.first.rfind("2D/LevelSelection/Levels", 0) != 0 || n.first.find("/l1") != std::string::npos ||
            n.first.find("/l0") != std::string::npos || n.first.find("Levels/7") != std::string::npos ||
            n.first.find("Levels/07") != std::string::npos)
            pick.push_back(&n);
    // Rounds up so that a partly filled last row still gets its space: 101 sprites give 110 / 10 =
    // 11 rows.
    const int rows = static_cast<int>((pick.size() + cols - 1) / cols);
    Image sheet(cols * cell, rows * cell);
    sheet.paintAll([](float x, float y) {
        int k = static_cast<int>(x) / 16 + static_cast<int>(y) / 16;
        return (k % 2) ? hex(0x8a9099) : hex(0x7a8089);
    });
    for (size_t i = 0; i < pick.size(); ++i) {
        const Image& src = pick[i]->second;
        // The smallest whole divisor that fits the sprite in a cell with a margin. The 1280 x 720
        // overlay needs 7, since 1280 / 6 is 213, and becomes 182 x 102. Smaller sprites keep
        // their size.
        int factor = 1;
        while (src.width() / factor > cell - 8 || src.height() / factor > cell - 8) ++factor;
        Image small(src.width() / factor, src.height() / factor);
        auto& dst = small.pixels();
        const auto& sp = src.pixels();
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                for (int k = 0; k < 4; ++k) {
                    // Averages a block of factor x factor source pixels. The values are
                    // premultiplied, so transparent pixels add no colour of their own and the
                    // edges do not pick up a fringe.
                    float sum = 0;
                    for (int j = 0; j < factor; ++j)
                        for (int q = 0; q < factor; ++q)
                            sum += sp[(static_cast<size_t>(y * factor + j) * src.width() + x * factor + q) * 4 + k];
                    dst[(static_cast<size_t>(y) * small.width() + x) * 4 + k] = sum / (factor * factor);
                }
        int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
        sheet.blit(small, col * cell + (cell - small.width()) / 2, row * cell + (cell - small.height()) / 2);
    }
    return sheet;
}

// Returns the exit code 2 so that main can print the message and leave in one statement.
int usage(const char* msg) {
    std::fprintf(stderr,
                 "gen_sprites: %s\nusage: gen_sprites --out DIR --font-bold TTF --font TTF "
                 "[--manifest FILE] [--contact-sheet PNG] [--jobs N]\n",
                 msg);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opt;
    // Options come in pairs of name and value, so a name at the end without a value is an error. A
    // repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0 || i + 1 >= argc) return usage(("bad argument '" + a + "'").c_str());
        opt[a] = argv[++i];
    }
    for (const char* k : {"--out", "--font-bold", "--font"})
        if (!opt.count(k)) return usage((std::string("missing ") + k).c_str());
    if (!gBold.load(opt["--font-bold"])) return usage(("cannot read font '" + opt["--font-bold"] + "'").c_str());
    if (!gBook.load(opt["--font"])) return usage(("cannot read font '" + opt["--font"] + "'").c_str());
    int jobs = static_cast<int>(std::thread::hardware_concurrency());
    if (opt.count("--jobs")) jobs = std::atoi(opt["--jobs"].c_str());
    // Also covers the odd cases: hardware_concurrency may return 0 when the count is unknown, and
    // atoi gives 0 for text that is not a number. Both end up as one thread.
    jobs = std::clamp(jobs, 1, 64);

    catalogue();
    // Every job has its own slot, made before the threads start. The workers therefore never write
    // to the same element or resize the vector, and need no lock. Since slots follow job order and
    // not finishing order, the output is the same for any number of threads.
    std::vector<Made> results(gJobs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < jobs; ++t)
        pool.emplace_back([&] {
            // next++ hands out each index once, and a thread stops when it draws one past the end.
            // An exception that leaves make() would end the whole program, as nothing in the
            // thread catches it.
            for (size_t i; (i = next++) < gJobs.size();) results[i] = gJobs[i].make();
        });
    // The results may be read only after every thread has been joined.
    for (auto& th : pool) th.join();

    std::vector<Named> all;
    for (auto& r : results)
        for (auto& n : r) all.push_back(std::move(n));

    const std::string out = opt["--out"];
    int failed = 0;
    for (const auto& [path, img] : all) {
        // A failed write is reported and counted but does not stop the loop, so one run names
        // every sprite that could not be saved.
        if (!img.savePng(out + "/" + path + ".png")) {
            std::fprintf(stderr, "gen_sprites: cannot write '%s/%s.png'\n", out.c_str(), path.c_str());
            ++failed;
        }
    }
    // Written only when all sprites were saved, so the manifest does not list a file that failed.
    // A stream that could not be opened stays in its failed state, so the single test after the
    // loop covers that case too.
    if (!failed && opt.count("--manifest")) {
        std::ofstream m(opt["--manifest"]);
        for (const auto& n : all) m << n.first << "\n";
        if (!m) {
            std::fprintf(stderr, "gen_sprites: cannot write manifest '%s'\n", opt["--manifest"].c_str());
            ++failed;
        }
    }
    if (opt.count("--contact-sheet")) contactSheet(all).savePng(opt["--contact-sheet"]);
    std::printf("gen_sprites: %zu sprites written to %s\n", all.size(), out.c_str());
    // Exit code 1 means a sprite or the manifest could not be written; bad arguments and
    // unreadable fonts have already returned 2 through usage().
    return failed ? 1 : 0;
}
