// Menu screens at the four screen shapes the game is played on: nothing a
// player must read or press overlaps, and locked tiles hide their number.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Components.h"
#include "tests/menus/MenuFixture.h"

using menutest::MenuRun;

namespace {

// Window size in pixels, handed to the fixture and used as the limit in onScreen.
struct Size { int w, h; };
// Width to height runs from 1.33 (1024 x 768) through 1.67 and 1.78 to 2.17 (2340 x 1080), so both
// narrow and very wide layouts are tried.
const Size kSizes[] = {{1280, 720}, {800, 480}, {2340, 1080}, {1024, 768}};

// Screen rectangle (pointer pixels) of an overlay sprite as the main camera shows it.
eng::Rect spriteRect(MenuRun& m, const std::string& path) {
    eng::GameObject* o = m.object(path);
    auto* sr = o ? o->getComponent<eng::SpriteRenderer>() : nullptr;
    eng::Camera* cam = m.e().mainCamera();
    if (!sr || !cam) {
        ADD_FAILURE() << "no sprite or camera for " << path;
        return {};
    }
    // The lossy scale includes the parents' scaling, which the object's own scale would miss.
    const eng::Vec3 s = o->transform()->lossyScale();
    // Half the drawn size in world units: a sprite 4 wide at scale 0.5 reaches 1 to each side of
    // its centre.
    const eng::Vec2 half = {sr->size().x * s.x / 2, sr->size().y * s.y / 2};
    const eng::Vec3 c = o->transform()->position();
    const eng::Vec3 a = cam->worldToScreenPoint({c.x - half.x, c.y - half.y, c.z});
    const eng::Vec3 b = cam->worldToScreenPoint({c.x + half.x, c.y + half.y, c.z});
    // A mirrored sprite has a negative scale, which puts corner a to the right of b; min and fabs
    // still give a rectangle with positive sides.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}
// A missing element is recorded as a failure and yields an empty rectangle, so the test runs on
// without dereferencing null.
eng::Rect uiRect(MenuRun& m, const std::string& path) {
    auto* r = m.component<eng::UIRect>(path);
    if (!r) ADD_FAILURE() << "no canvas element " << path;
    return r ? r->screenRect() : eng::Rect{};
}
// The comparisons are strict, so rectangles that merely touch do not overlap: one from 0 to 10 and
// one starting at 10 pass.
bool overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// The borders are inclusive, so a rectangle ending exactly at the window's width still counts as
// on screen.
bool onScreen(const eng::Rect& r, const Size& s) {
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= s.w && r.y + r.height <= s.h;
}
std::string sizeName(const Size& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

}  // namespace

// The dialog is switched on directly, and one frame runs before measuring. The close button is a
// sprite and the count a canvas element, hence the two rectangle helpers.
TEST(MenuFit, TheFreeCashDialogsCloseButtonLeavesTheCountReadable) {
    for (const Size s : kSizes) {
        MenuRun m({.screenW = s.w, .screenH = s.h});
        m.open("Truck Selection");
        m.object("Menu Screen/Free Cash Dialog")->setActive(true);
        m.step();
        const eng::Rect close = spriteRect(m, "Menu Screen/Free Cash Dialog/Close Button");
        const eng::Rect count = uiRect(m, "Canvas/Free Cash Count");
        EXPECT_FALSE(overlap(close, count)) << sizeName(s);
        EXPECT_TRUE(onScreen(count, s)) << sizeName(s);
    }
}

TEST(MenuFit, LevelPageArrowsClearTheTiles) {
    for (const Size s : kSizes) {
        MenuRun m({.prefInts = {{"UnlockedLevel", 3}}, .screenW = s.w, .screenH = s.h});
        m.open("Level Selection");
        m.step();
        // The right arrow comes first because pressing it is what brings up page 2, where the left
        // arrow is measured.
        for (const char* arrow : {"Menu/Right Button", "Menu/Left Button"}) {
            const bool page1 = std::string(arrow) == "Menu/Right Button";
            if (!page1) {
                m.click("Menu/Right Button");
                m.step();
            }
            const eng::Rect a = spriteRect(m, arrow);
            EXPECT_TRUE(onScreen(a, s)) << arrow << " " << sizeName(s);
            // Page 1 holds tiles 1 to 10 and page 2 holds 11 to 20, so each arrow is compared with
            // the ten tiles shown beside it.
            const int first = page1 ? 1 : 11;
            const std::string page = page1 ? "Menu/Page 1/Level " : "Menu/Page 2/Level ";
            for (int n = first; n < first + 10; ++n)
                EXPECT_FALSE(overlap(a, spriteRect(m, page + std::to_string(n)))) << arrow << " tile " << n << " " << sizeName(s);
        }
    }
}

// The layout setting goes in with the options, before the scene is opened, since it decides which
// of the two layouts is built.
TEST(MenuFit, TheStripsButtonRowAndItsArrowsStayOnScreen) {
    for (const Size s : kSizes) {
        MenuRun m({.settings = {{"layout", "level-strip"}}, .screenW = s.w, .screenH = s.h});
        m.open("Level Selection");
        m.step();
        EXPECT_TRUE(onScreen(spriteRect(m, "Menu/Right Button"), s)) << sizeName(s);
        EXPECT_TRUE(onScreen(spriteRect(m, "Menu/Level Buttons/Button 1"), s)) << sizeName(s);
        EXPECT_TRUE(onScreen(spriteRect(m, "Menu/Drive Button"), s)) << sizeName(s);
    }
}

TEST(MenuFit, DialogPanelsAndTileLocksAreOpaque) {
    MenuRun m;
    // Wherever a dialog or a lock is drawn, nothing of what lies beneath shows.
    auto opaqueWhereDrawn = [](const std::shared_ptr<eng::Texture>& t) {
        // The picture passes when fewer than a tenth of its drawn pixels are see-through: of 1000,
        // 99 are accepted and 100 are not. One with no drawn pixels at all fails.
        int seen = 0, clear = 0;
        // Pixels take four bytes each with alpha last, so alpha sits at 3, 7, 11 and so on.
        for (size_t i = 3; i < t->pixels.size(); i += 4) {
            const int a = t->pixels[i];
            if (a == 0) continue;
            ++seen;
            clear += a < 250;
        }
        // Anti-aliased rims and the drop shadow are a small share.
        return seen > 0 && clear * 10 < seen;
    };
    for (const char* scene : {"Main Menu", "Truck Selection", "Level Selection", "Game Over"}) {
        m.open(scene);
        int dialogs = 0;
        for (auto& o : m.e().objects()) {
            if (!o || o->name != "Panel") continue;
            eng::Transform* up = o->transform()->parent();
            if (!up || up->gameObject()->name.find("Dialog") == std::string::npos) continue;
            auto* sr = o->getComponent<eng::SpriteRenderer>();
            ASSERT_NE(sr, nullptr);
            EXPECT_TRUE(opaqueWhereDrawn(sr->sprite)) << scene << " " << up->gameObject()->name;
            ++dialogs;
        }
        // Without this a scene whose panels were renamed would pass with nothing examined.
        EXPECT_GE(dialogs, 1) << scene;
    }
    // The loop ended on Game Over, so the scene is opened again. With fresh progress level 2 is
    // still locked and shows its lock.
    m.open("Level Selection");
    auto* lock = m.component<eng::SpriteRenderer>("Menu/Page 1/Level 2/Lock");
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(opaqueWhereDrawn(lock->sprite));
}
