// One picture of every level from the driving view, for a look at the whole
// career at once: the autopilot drives each level for a few seconds after
// its intro, then the frame is rendered and laid out on a grid of 7 x 3,
// free mode first, each thumbnail numbered in its corner.
//   contact_sheet --assets DIR --out PNG [--seconds S] [--size WxH] [--level N]
// (--level N: that level alone, full size)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <stb_image.h>
// The engine keeps its PNG writer to itself.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "Bootstrap.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Renderer.h"
#include "level/Autopilot.h"

namespace fs = std::filesystem;

namespace {

// The three values belong together: 7 x 3 gives 21 cells, one per level, so adding a level without
// enlarging the grid would send its cell past the end of the sheet.
constexpr int kColumns = 7, kRows = 3, kLevels = 21;
// 5.2 s at a scale of 0.3 last about 17.33 real seconds, or 1040 frames; the other five are a
// margin.
constexpr long long kIntroFrames = 1045;  // 5.2 s at a time scale of 0.3, at 60 frames a second

// Digits of a 3 x 5 pixel font, a row per three bits.
const unsigned char kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
                                      {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// Paints the number straight into the RGB sheet with (x0, y0) as the top left corner of its plate.
// Nothing is clipped, so the plate must lie inside the sheet, and the number must not be negative
// because a minus sign has no entry in kDigits.
void label(std::vector<unsigned char>& rgb, int sheetW, int x0, int y0, int number) {
    const std::string s = std::to_string(number);
    // A font pixel is a 6 x 6 square. A digit takes four of them across, three for the glyph and
    // one for the gap, so a two-digit number gives a plate of 2 * 24 + 6 = 54 by 42 pixels.
    const int px = 6, w = (int)s.size() * 4 * px + px, h = 7 * px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[((size_t)(y0 + y) * sheetW + x0 + x) * 3];
            p[0] = 0x1d, p[1] = 0x24, p[2] = 0x30;
        }
    for (size_t i = 0; i < s.size(); ++i) {
        const auto& g = kDigits[s[i] - '0'];
        // The highest of the three bits is the left column: a row value of 6 (binary 110) lights
        // the left and middle columns.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (g[r] & (4 >> c))
                    for (int y = 0; y < px; ++y)
                        for (int x = 0; x < px; ++x) {
                            unsigned char* p = &rgb[((size_t)(y0 + px + r * px + y) * sheetW + x0 + px + (int)i * 4 * px + c * px + x) * 3];
                            p[0] = 0xf2, p[1] = 0xb2, p[2] = 0x33;
                        }
    }
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: contact_sheet --assets DIR --out PNG [--seconds S] [--size WxH] [--level N]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets, out;
    double seconds = 6;
    int w = 480, h = 270;
    int only = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc) assets = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (a == "--level" && i + 1 < argc) {
            only = std::atoi(argv[++i]);
            if (only < 0 || only >= kLevels) usage();
        }
        else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 64 || h < 36 || w > 4096 || h > 4096) usage();
        } else usage();
    }
    // Written as a negated range so that NaN, for which every comparison is false, is turned away
    // as well.
    if (assets.empty() || out.empty() || !(seconds >= 0 && seconds <= 120)) usage();
    std::string why;
    // The context has the size of one thumbnail, not of the sheet, and must exist before the GL
    // renderer is created further down.
    if (!eng::createOffscreenContext(w, h, &why)) {
        std::fprintf(stderr, "contact_sheet: no GL context: %s\n", why.c_str());
        return 1;
    }
    const int columns = only < 0 ? kColumns : 1, rows = only < 0 ? kRows : 1;
    const int sheetW = columns * w, sheetH = rows * h;
    // Starts out black, so a level that fails simply leaves a black cell.
    std::vector<unsigned char> sheet((size_t)sheetW * sheetH * 3, 0);
    // The process id keeps runs at the same time from overwriting each other's picture; within a
    // run every level reuses the file.
    const fs::path tmp = fs::temp_directory_path() / ("contact_sheet_" + std::to_string(::getpid()) + ".png");
    int failed = 0;
    for (int level = 0; level < kLevels; ++level) {
        if (only >= 0 && level != only) continue;
        eng::Engine e(std::make_unique<eng::HeadlessPlatform>());
        RunOptions o;
        o.assets = assets;
        // Trucks 1 to 6 take turns: level 5 gets truck 6, level 6 gets truck 1 again.
        o.prefInts = {{"Level", level}, {"Truck", 1 + level % 6}};
        o.screenW = w;
        o.screenH = h;
        o.echoLog = false;
        std::string err;
        // A failed bootstrap ends the run without a sheet, while a missing scene or picture below
        // only costs its own cell.
        if (!bootstrap(e, o, err)) {
            std::fprintf(stderr, "contact_sheet: %s\n", err.c_str());
            return 1;
        }
        e.setAudio(eng::createSilentAudio());
        const std::string scene = "Level" + std::to_string(level);
        if (!e.loadSceneNow(scene)) {
            std::fprintf(stderr, "contact_sheet: no scene %s\n", scene.c_str());
            ++failed;
            continue;
        }
        hauler::Autopilot pilot(e);
        // With the default 6 seconds this is 1045 + 360 = 1405 frames. The step is fixed, so the
        // result does not depend on how fast the machine runs them.
        const long long frames = kIntroFrames + (long long)(seconds * 60);
        for (long long f = 0; f < frames; ++f) {
            pilot.beforeFrame();
            e.frame(1.0 / 60);
        }
        // Attached only after the drive, since just the last frame is needed as a picture.
        e.setRenderer(eng::createGLRenderer(e));
        int iw = 0, ih = 0, n = 0;
        unsigned char* px = nullptr;
        // Asking for 3 channels makes each row w * 3 bytes whatever the PNG holds, which the row
        // copy below relies on. A failed screenshot leaves px null.
        if (e.renderer()->screenshot(e, tmp.string())) px = stbi_load(tmp.string().c_str(), &iw, &ih, &n, 3);
        if (!px || iw != w || ih != h) {
            std::fprintf(stderr, "contact_sheet: no picture of %s\n", scene.c_str());
            if (px) stbi_image_free(px);
            ++failed;
            continue;
        }
        const int cell = only < 0 ? level : 0;
        // Cells fill row by row: level 9 lands in column 2, row 1, at (960, 270) with the default
        // size.
        const int cx = (cell % columns) * w, cy = (cell / columns) * h;
        for (int y = 0; y < h; ++y)
            std::copy(px + (size_t)y * w * 3, px + (size_t)(y + 1) * w * 3, sheet.begin() + ((size_t)(cy + y) * sheetW + cx) * 3);
        stbi_image_free(px);
        // The plate is 42 high, so starting 50 above the cell's lower edge leaves 8 pixels below
        // it, the same as on its left.
        label(sheet, sheetW, cx + 8, cy + h - 50, level);
        std::printf("%s\n", scene.c_str());
    }
    // The error code overload keeps a file that was never written from raising an exception.
    std::error_code ec;
    fs::remove(tmp, ec);
    // The sheet is written even if some levels failed; the exit status then still reports them.
    if (!stbi_write_png(out.c_str(), sheetW, sheetH, 3, sheet.data(), sheetW * 3)) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", out.c_str());
        return 1;
    }
    return failed ? 1 : 0;
}
