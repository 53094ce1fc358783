// The GL renderer on the offscreen video driver: small scenes, read back
// through the PNG screenshot path and checked pixel by pixel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "support/HeadlessFixture.h"
#include "engine/core/Components.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Renderer.h"

using namespace eng;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    // PNG coordinates: origin top-left.
    Vec3 at(int x, int y) const {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return {float(p[0]), float(p[1]), float(p[2])};
    }
    // Pointer coordinates: origin bottom-left.
    Vec3 atPointer(float x, float y) const { return at(int(x), h - 1 - int(y)); }
};

::testing::AssertionResult near(Vec3 got, Vec3 want, float tol = 6) {
    if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol && std::fabs(got.z - want.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

const Vec3 kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0}, kWhite{255, 255, 255};

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string err;
        ASSERT_TRUE(createOffscreenContext(64, 64, &err)) << err;
    }

    void SetUp() override {
        HeadlessOptions o;
        o.run.screenW = 160;
        o.run.screenH = 90;
        o.run.dataDir = testing_support::tempDir("render");
        h_ = std::make_unique<Headless>(o);
        (*h_)->setRenderer(createGLRenderer(h_->e()));
    }

    Engine& e() { return h_->e(); }
    void load(const std::string& objects) { h_->load("{\"objects\": [" + objects + "]}"); }

    Image shot() {
        const std::string path = testing_support::tempDir("render-shot") + "/shot.png";
        EXPECT_TRUE(e().renderer()->screenshot(e(), path));
        std::string bytes;
        Image img;
        Texture t;
        if (!Resources::readFile(path, bytes) || !decodePng(bytes, t)) {
            ADD_FAILURE() << "unreadable screenshot";
            return img;
        }
        img.w = t.width;
        img.h = t.height;
        img.px = t.pixels;
        return img;
    }

    std::unique_ptr<Headless> h_;
};

// A camera at the origin looking along +z; clear 1 = solid colour, 2 = depth only.
std::string camera(const std::string& name, int clear, const std::string& bg, int mask, float depth,
                   const std::string& viewport = "[0, 0, 1, 1]", const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "components": [{"type": "Camera", "clearFlags": )" + std::to_string(clear) +
           R"(, "backgroundColor": ")" + bg + R"(", "cullingMask": )" + std::to_string(mask) + R"(, "depth": )" +
           std::to_string(depth) + R"(, "viewport": )" + viewport + extra + "}]}";
}

std::string cube(const std::string& name, const std::string& pos, const std::string& scale,
                 const std::string& material, int layer = 0, const std::string& mesh = "Cube") {
    return R"({"name": ")" + name + R"(", "layer": )" + std::to_string(layer) + R"(, "position": )" + pos +
           R"(, "scale": )" + scale + R"(, "components": [{"type": "MeshFilter", "mesh": ")" + mesh +
           R"("}, {"type": "MeshRenderer", "materials": [)" + material + "]}]}";
}

}  // namespace

// Cameras by depth, each with its clear, viewport and culling mask. Camera A
// fills the screen red with a green cube in the middle; camera B owns the
// right half.
TEST_F(RenderTest, CamerasDrawByDepthWithClearViewportAndMask) {
    struct Case {
        const char* what;
        int bClear;
        int bMask;
        float bDepth;
        bool bEnabled;
        Vec3 rightCentre;
    };
    const Case cases[] = {
        {"B clears blue and sees nothing", 1, 0, 1, true, kBlue},
        {"B keeps A's colour and sees the cube", 2, 1, 1, true, kGreen},
        {"B clears blue and sees the cube", 1, 1, 1, true, kGreen},
        {"B below A in depth is painted over", 1, 1, -1, true, kRed},
        {"B disabled", 1, 1, 1, false, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        load(camera("A", 1, "#ff0000", -1, 0) + "," +
             camera("B", c.bClear, "#0000ff", c.bMask, c.bDepth, "[0.5, 0, 0.5, 1]") +
             "," + cube("Cube", "[0, 0, 5]", "[0.5, 0.5, 0.5]", R"({"color": "#00ff00", "unlit": true})"));
        if (!c.bEnabled) e().find("B")->getComponent<Camera>()->setEnabled(false);
        Image img = shot();
        ASSERT_EQ(img.w, 160);
        ASSERT_EQ(img.h, 90);
        EXPECT_TRUE(near(img.at(120, 45), c.rightCentre));
        EXPECT_TRUE(near(img.at(10, 45), kRed));  // left half: A's clear
        if (c.bDepth < 0 || !c.bEnabled) {
            EXPECT_TRUE(near(img.at(80, 45), kGreen));  // A's cube, whole screen
        }
    }
}

// Lighting: ambient plus a directional light, emission, a texture, blending
// of transparent materials and culling of back faces.
TEST_F(RenderTest, MaterialsLightAndBlend) {
    struct Case {
        const char* what;
        std::string objects;
        Vec3 centre;
    };
    const std::string settings =
        R"({"name": "Look", "components": [{"type": "RenderSettings", "ambient": [0.2, 0.2, 0.2, 1], "fog": false}]})";
    // The light travels along +z, onto the faces the camera sees.
    const std::string light =
        R"({"name": "Sun", "components": [{"type": "Light", "color": "#ffffff", "intensity": 0.5, "shadows": false}]})";
    const Case cases[] = {
        {"lit white face: ambient + light", light + "," + cube("C", "[0, 0, 5]", "[2, 2, 2]", R"({"color": "#ffffff"})"),
         {178, 178, 178}},
        {"no light: ambient only", cube("C", "[0, 0, 5]", "[2, 2, 2]", R"({"color": "#ffffff"})"), {51, 51, 51}},
        {"emission adds to a black material", cube("C", "[0, 0, 5]", "[2, 2, 2]",
                                                   R"({"color": "#000000", "emission": [1, 0, 0, 1]})"),
         kRed},
        {"texture times colour", cube("C", "[0, 0, 5]", "[2, 2, 2]",
                                      R"({"color": "#ff0000", "texture": "2D/UI/white", "unlit": true})"),
         kRed},
        {"half transparent red over green",
         cube("Back", "[0, 0, 8]", "[4, 4, 1]", R"({"color": "#00ff00", "unlit": true})") + "," +
             cube("Glass", "[0, 0, 4]", "[2, 2, 0.1]", R"({"color": [1, 0, 0, 0.5], "unlit": true, "transparent": true})"),
         {128, 128, 0}},
        {"inside a cube its back faces are culled",
         cube("Room", "[0, 0, 0]", "[20, 20, 20]", R"({"color": "#00ff00", "unlit": true})"), kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        load(camera("Cam", 1, "#0000ff", -1, 0) + "," + settings + "," + c.objects);
        Image img = shot();
        EXPECT_TRUE(near(img.at(80, 45), c.centre, 8));
    }
}

// The shadow map: ground under a slab is darker than open ground.
TEST_F(RenderTest, ShadowUnderAnObject) {
    load(R"({"name": "Cam", "position": [0, 12, -12], "euler": [45, 0, 0],
             "components": [{"type": "Camera", "isMain": true, "clearFlags": 1}]},
            {"name": "Look", "components": [{"type": "RenderSettings", "ambient": [0.3, 0.3, 0.3, 1], "fog": false}]},
            {"name": "Sun", "euler": [90, 0, 0], "components": [{"type": "Light", "color": "#ffffff", "intensity": 0.7}]},)" +
         cube("Ground", "[0, 0, 0]", "[4, 1, 4]", R"({"color": "#ffffff"})", 0, "Plane") + "," +
         cube("Slab", "[0, 3, 0]", "[3, 0.2, 3]", R"({"color": "#808080"})"));
    Image img = shot();
    Camera* cam = e().find("Cam")->getComponent<Camera>();
    Vec3 under = cam->worldToScreenPoint({0, 0, 0}), open = cam->worldToScreenPoint({0, 0, -5});
    EXPECT_TRUE(near(img.atPointer(under.x, under.y), {77, 77, 77}, 10));    // ambient only
    EXPECT_TRUE(near(img.atPointer(open.x, open.y), {255, 255, 255}, 10));   // ambient + light
}

// Casters that move, far apart: each frame's map has every one's shadow
// where it is now, and none left where one was two frames before (the maps
// are used in turn) or between them.
TEST_F(RenderTest, MovingShadowsFarApartFollowTheirCasters) {
    load(R"({"name": "Cam", "position": [0, 20, 0], "euler": [90, 0, 0],
             "components": [{"type": "Camera", "isMain": true, "clearFlags": 1}]},
            {"name": "Look", "components": [{"type": "RenderSettings", "ambient": [0.3, 0.3, 0.3, 1], "fog": false}]},
            {"name": "Sun", "euler": [45, 0, 0], "components": [{"type": "Light", "color": "#ffffff", "intensity": 0.7}]},)" +
         cube("Ground", "[0, 0, 0]", "[4, 1, 4]", R"({"color": "#ffffff"})", 0, "Plane") + "," +
         cube("A", "[-6, 3, 0]", "[3, 0.2, 3]", R"({"color": "#808080"})") + "," +
         cube("B", "[6, 3, 0]", "[3, 0.2, 3]", R"({"color": "#808080"})"));
    Camera* cam = e().find("Cam")->getComponent<Camera>();
    Transform *a = e().find("A")->transform(), *b = e().find("B")->transform();
    const Vec3 L = e().find("Sun")->transform()->forward();
    // Where the sun puts the shadow of a caster's middle on the ground.
    auto shadowOf = [&](Vec3 p) { return p + L * (p.y / -L.y); };
    auto px = [&](const Image& img, Vec3 w) {
        const Vec3 s = cam->worldToScreenPoint(w);
        return img.atPointer(s.x, s.y);
    };
    const Vec3 kShade{77, 77, 77};
    Vec3 bAt{6, 3, 0};
    for (int f = 0; f < 8; ++f) {
        if (f == 4) bAt = {6, 3, 5};
        // Stirred every frame, so both stay among the meshes that move.
        const float stir = 0.01f * float(f & 1);
        a->setPosition({-6 + stir, 3, 0});
        b->setPosition(bAt + Vec3{stir, 0, 0});
        const Image img = shot();
        const Vec3 open = px(img, {0, 0, -9});
        EXPECT_GT(open.x, kShade.x + 60) << "frame " << f;
        EXPECT_TRUE(near(px(img, shadowOf({-6, 3, 0})), kShade, 10)) << "frame " << f;
        EXPECT_TRUE(near(px(img, shadowOf(bAt)), kShade, 10)) << "frame " << f;
        EXPECT_TRUE(near(px(img, shadowOf({0, 3, 0})), open, 10)) << "frame " << f;
        if (f >= 4) {
            EXPECT_TRUE(near(px(img, shadowOf({6, 3, 0})), open, 10)) << "frame " << f;
        }
    }
}

// Sprites and text meshes under an orthographic camera: tint, and text
// placed on the side of its anchor that the anchor names (not mirrored).
TEST_F(RenderTest, SpritesAndTextMeshes) {
    load(R"({"name": "Hud", "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 1,
                                             "clearFlags": 1, "backgroundColor": "#000000"}]},
            {"name": "Sprite", "position": [-1.2, 0.5, 2], "scale": [10, 10, 1],
             "components": [{"type": "SpriteRenderer", "sprite": "2D/UI/white", "color": "#ff0000"}]},
            {"name": "UpperLeft", "position": [0.2, -0.1, 2],
             "components": [{"type": "TextMesh", "text": "HH", "fontSize": 40, "characterSize": 0.1, "anchor": 0}]},
            {"name": "LowerRight", "position": [-0.2, -0.1, 2],
             "components": [{"type": "TextMesh", "text": "HH", "fontSize": 40, "characterSize": 0.1, "anchor": 8, "color": "#00ff00"}]})");
    Camera* cam = e().find("Hud")->getComponent<Camera>();
    Image img = shot();
    Vec3 sp = cam->worldToScreenPoint({-1.2f, 0.5f, 2});
    EXPECT_TRUE(near(img.atPointer(sp.x, sp.y), kRed));
    // Bright pixels of each text lie only in the quadrant its anchor points away from.
    Vec3 ul = cam->worldToScreenPoint({0.2f, -0.1f, 2}), lr = cam->worldToScreenPoint({-0.2f, -0.1f, 2});
    int whiteRightBelow = 0, whiteElsewhere = 0, greenLeftAbove = 0, greenElsewhere = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            Vec3 c = img.at(x, y);
            float py = float(img.h - 1 - y);
            if (c.x > 200 && c.y > 200 && c.z > 200) ++((x >= ul.x - 1 && py <= ul.y + 1) ? whiteRightBelow : whiteElsewhere);
            if (c.y > 200 && c.x < 60) ++((x <= lr.x + 1 && py >= lr.y - 1) ? greenLeftAbove : greenElsewhere);
        }
    EXPECT_GT(whiteRightBelow, 20);
    EXPECT_EQ(whiteElsewhere, 0);
    EXPECT_GT(greenLeftAbove, 20);
    EXPECT_EQ(greenElsewhere, 0);
}

// The GUI pass: tint, lower depth on top, rotation about a pivot.
TEST_F(RenderTest, GuiPassTintDepthAndRotation) {
    load(camera("Cam", 1, "#000000", -1, 0));
    h_->step();
    auto white = e().resources().texture("2D/UI/white");
    ASSERT_TRUE(white);
    Gui& g = e().gui();
    // A bar 100 x 10 across the centre, turned upright.
    g.color = {1, 0, 0, 1};
    g.matrix = GuiMatrix::rotationAbout(90, {80, 45});
    g.drawTexture({30, 40, 100, 10}, white);
    // Two overlapping squares in the top-left corner: depth 0 wins over depth 1.
    g.matrix = {};
    g.depth = 1;
    g.color = {0, 1, 0, 1};
    g.drawTexture({0, 0, 20, 20}, white);
    g.depth = 0;
    g.color = {0, 0, 1, 1};
    g.drawTexture({10, 0, 20, 20}, white);
    Image img = shot();
    EXPECT_TRUE(near(img.at(80, 45 - 40), kRed));  // the bar now runs up and down
    EXPECT_TRUE(near(img.at(80 + 40, 45), kBlack));
    EXPECT_TRUE(near(img.at(5, 10), kGreen));
    EXPECT_TRUE(near(img.at(15, 10), kBlue));   // overlap: lower depth on top
    EXPECT_TRUE(near(img.at(25, 10), kBlue));
}

// A texture of one colour is drawn without a lookup, to the same bytes as
// one that differs only far from the pixels compared.
TEST_F(RenderTest, FlatTexturesDrawAsTheirTexel) {
    load(camera("Cam", 1, "#204060", -1, 0));
    h_->step();
    auto tex = [](bool odd) {
        auto t = std::make_shared<Texture>();
        t->width = t->height = 4;
        t->pixels.resize(4 * 4 * 4);
        for (size_t i = 0; i < t->pixels.size(); i += 4)
            t->pixels[i] = 200, t->pixels[i + 1] = 90, t->pixels[i + 2] = 37, t->pixels[i + 3] = 131;
        if (odd) t->pixels[0] = t->pixels[3] = 255;  // the top-left texel
        return t;
    };
    auto flat = tex(false), odd = tex(true);
    Gui& g = e().gui();
    g.color = {0.9f, 0.7f, 1, 0.8f};
    g.drawTexture({0, 0, 80, 80}, odd);
    g.drawTexture({80, 0, 80, 80}, flat);
    Image img = shot();
    for (int y : {50, 70})
        for (int x : {50, 70}) EXPECT_EQ(img.at(x, y), img.at(x + 80, y)) << x << ", " << y;
    EXPECT_NE(img.at(0, 0), img.at(80, 0)) << "the odd texel shows";
}

// Canvas buttons show their pressed sprite, or darken by the pressed tint.
TEST_F(RenderTest, CanvasButtonPressedState) {
    load(camera("Cam", 1, "#000000", -1, 0) + "," + R"(
        {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [160, 90]}],
         "children": [
           {"name": "Swap", "components": [
              {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]},
              {"type": "UIImage", "sprite": "2D/UI/white"},
              {"type": "UIButton", "pressedSprite": "2D/UI/button_red"}]},
           {"name": "Tint", "components": [
              {"type": "UIRect", "anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              {"type": "UIImage", "sprite": "2D/UI/white"},
              {"type": "UIButton", "pressedTint": [0.5, 0.5, 0.5, 1]}]}]})");
    Image idle = shot();
    EXPECT_TRUE(near(idle.at(40, 45), kWhite));
    EXPECT_TRUE(near(idle.at(120, 45), kWhite));
    e().find("Swap")->getComponent<UIButton>()->setPressed(true);
    e().find("Tint")->getComponent<UIButton>()->setPressed(true);
    Image pressed = shot();
    Vec3 swapped = pressed.at(40, 45);  // the red pressed sprite
    EXPECT_GT(swapped.x, 150);
    EXPECT_LT(swapped.y, 120);
    EXPECT_TRUE(near(pressed.at(120, 45), {128, 128, 128}));
}

// After a resize the screen-space passes and the HUD camera use the new size.
TEST_F(RenderTest, ResizeMovesHudAndGui) {
    load(R"({"name": "Hud", "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 1,
                                             "clearFlags": 1, "backgroundColor": "#000000"}]},
            {"name": "Edge Sprite", "position": [1.5, 0, 2], "scale": [20, 20, 1],
             "components": [{"type": "SpriteRenderer", "sprite": "2D/UI/white", "color": "#00ff00"}]},
            {"name": "Corner", "position": [1, 1, 0],
             "components": [{"type": "GUITexture", "texture": "2D/UI/white", "color": [0.5, 0, 0, 0.5],
                             "pixelInset": [-10, -10, 10, 10]}]})");
    Image wide = shot();
    EXPECT_TRUE(near(wide.at(155, 4), kRed));
    Vec3 s = e().find("Hud")->getComponent<Camera>()->worldToScreenPoint({1.5f, 0, 2});
    EXPECT_TRUE(near(wide.atPointer(s.x, s.y), kGreen));

    e().platform().setScreenSize(90, 90);  // square: x = 1.5 is off screen now
    h_->step();
    Image square = shot();
    ASSERT_EQ(square.w, 90);
    ASSERT_EQ(square.h, 90);
    EXPECT_TRUE(near(square.at(85, 4), kRed));
    int green = 0;
    for (int y = 0; y < square.h; ++y)
        for (int x = 0; x < square.w; ++x) green += near(square.at(x, y), kGreen, 40) ? 1 : 0;
    EXPECT_EQ(green, 0);
}

// The screen passes keep their lists between frames, yet follow at once a
// screen texture that changes depth, one that joins, and a canvas put under
// another (laid out within that one's tree).
TEST_F(RenderTest, ScreenListsFollowDepthJoinsAndParents) {
    auto screenTexture = [](const std::string& name, float z, const char* colour) {
        return R"({"name": ")" + name + R"(", "position": [0, 0, )" + std::to_string(z) +
               R"(], "components": [{"type": "GUITexture", "texture": "2D/UI/white", "color": )" + colour +
               R"(, "pixelInset": [0, 0, 40, 40]}]})";
    };
    auto canvas = [](const std::string& name, const char* colour, float x) {
        return R"({"name": ")" + name + R"(", "components": [{"type": "Canvas"}], "children": [{"name": "Img",
            "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "anchoredPosition": [)" + std::to_string(x) + R"(, 0], "sizeDelta": [400, 400]}, {"type": "UIImage", "color": ")" +
               colour + R"("}]}]})";
    };
    load(camera("Cam", 1, "#000000", -1, 0) + "," + screenTexture("Red", 1, "[0.5, 0, 0, 0.5]") + "," +
         screenTexture("Green", 2, "[0, 0.5, 0, 0.5]") + "," + canvas("Left", "#0000ff", 0) + "," +
         canvas("Right", "#ffffff", 1000));
    // Screen textures go over canvases, the nearer (higher z) last.
    Image first = shot();
    EXPECT_TRUE(near(first.at(10, 80), kGreen));
    EXPECT_TRUE(near(first.at(45, 80), kBlue));
    EXPECT_TRUE(near(first.at(70, 80), kBlack));
    e().find("Red")->transform()->setPosition({0, 0, 3});
    EXPECT_TRUE(near(shot().at(10, 80), kRed));
    auto* late = e().createObject("Late");
    late->transform()->setPosition({0, 0, 4});
    auto* g = late->addComponent<GUITexture>();
    g->texture = e().find("Red")->getComponent<GUITexture>()->texture;
    g->color = {0, 0, 0.5f, 0.5f};
    g->pixelInset = {0, 0, 40, 40};
    EXPECT_TRUE(near(shot().at(10, 80), kBlue));
    // The white canvas, off screen on its own, moves into the blue one's tree
    // and its image lands relative to it, over the blue.
    Transform* right = e().find("Right")->transform();
    right->setParent(e().find("Left")->transform()->find("Img"));
    right->find("Img")->gameObject()->getComponent<UIRect>()->anchoredPosition = {320, 0};
    Image nested = shot();
    EXPECT_TRUE(near(nested.at(70, 80), kWhite));
    EXPECT_TRUE(near(nested.at(45, 80), kWhite));
}

// A mesh the game rebuilds is drawn as it is now; bad indices are dropped.
TEST_F(RenderTest, RuntimeMeshFollowsItsVersion) {
    load(camera("Cam", 1, "#000000", -1, 0) + R"(,
        {"name": "Mark", "position": [0, 0, 5], "components": [
            {"type": "MeshFilter"}, {"type": "MeshRenderer", "materials": [{"color": "#ff0000", "unlit": true}]}]})");
    auto mesh = std::make_shared<Mesh>();
    auto square = [&](float x0) {
        mesh->vertices = {{x0, -0.5f, 0}, {x0, 0.5f, 0}, {x0 + 1, 0.5f, 0}, {x0 + 1, -0.5f, 0}};
        mesh->triangles = {0, 1, 2, 0, 2, 3, 0, 2, 99};  // the last triangle points outside
        mesh->markChanged();
    };
    square(-0.5f);
    e().find("Mark")->getComponent<MeshFilter>()->mesh = mesh;
    EXPECT_TRUE(near(shot().at(80, 45), kRed));
    square(1.5f);
    Image moved = shot();
    EXPECT_TRUE(near(moved.at(80, 45), kBlack));
    Vec3 s = e().find("Cam")->getComponent<Camera>()->worldToScreenPoint({2, 0, 5});
    EXPECT_TRUE(near(moved.atPointer(s.x, s.y), kRed));
}

// Pixels of a texture read from the asset root stay on the CPU only until
// they are on the GPU, or, for one not drawn, for the frames after the read;
// one drawn later is read from its file again and looks as it should.
TEST_F(RenderTest, FileTexturesKeepNoPixelsOnceUpOrUndrawn) {
    load(R"({"name": "Hud", "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 1,
                                             "clearFlags": 1, "backgroundColor": "#000000"}]},
            {"name": "Shown", "position": [-1, 0, 2], "scale": [10, 10, 1],
             "components": [{"type": "SpriteRenderer", "sprite": "2D/UI/star"}]},
            {"name": "Later", "position": [1, 0, 2], "scale": [10, 10, 1],
             "components": [{"type": "SpriteRenderer", "sprite": "2D/UI/white", "color": "#00ff00"}]})");
    GameObject* hidden = e().find("Later");
    hidden->setActive(false);
    auto shown = e().resources().texture("2D/UI/star"), later = e().resources().texture("2D/UI/white");
    ASSERT_TRUE(shown && later);
    EXPECT_FALSE(later->pixels.empty());
    h_->step(4);
    EXPECT_TRUE(shown->pixels.empty());
    EXPECT_TRUE(later->pixels.empty());
    hidden->setActive(true);
    Image img = shot();
    Vec3 p = e().find("Hud")->getComponent<Camera>()->worldToScreenPoint({1, 0, 2});
    EXPECT_TRUE(near(img.atPointer(p.x, p.y), kGreen));
    EXPECT_TRUE(later->pixels.empty());
    EXPECT_EQ(later->width, 4);
}

TEST_F(RenderTest, ScreenshotToAnUnwritablePathFails) {
    load(camera("Cam", 1, "#000000", -1, 0));
    EXPECT_FALSE(e().renderer()->screenshot(e(), "/nonexistent-dir/x/shot.png"));
}

// Objects that stood still long enough are drawn merged; moving one, or
// changing its colour, shows at once.
TEST_F(RenderTest, StillObjectsMergeAndStillFollowChanges) {
    load(camera("Cam", 1, "#000000", -1, 0) + "," +
         cube("A", "[-1, 0, 5]", "[0.5, 0.5, 0.5]", R"({"color": "#ff0000", "unlit": true})") + "," +
         cube("B", "[1, 0, 5]", "[0.5, 0.5, 0.5]", R"({"color": "#ff0000", "unlit": true})"));
    Camera* cam = e().find("Cam")->getComponent<Camera>();
    auto px = [&](const Image& img, Vec3 w) {
        Vec3 s = cam->worldToScreenPoint(w);
        return img.atPointer(s.x, s.y);
    };
    for (int i = 0; i < 6; ++i) shot();  // long enough to count as still
    Image still = shot();
    EXPECT_TRUE(near(px(still, {-1, 0, 5}), kRed));
    EXPECT_TRUE(near(px(still, {1, 0, 5}), kRed));
    e().find("A")->transform()->setPosition({0, 1, 5});
    e().find("B")->getComponent<MeshRenderer>()->material().color = {0, 0, 1, 1};
    Image changed = shot();
    EXPECT_TRUE(near(px(changed, {-1, 0, 5}), kBlack));
    EXPECT_TRUE(near(px(changed, {0, 1, 5}), kRed));
    EXPECT_TRUE(near(px(changed, {1, 0, 5}), kBlue));
}

// Still meshes sit in static batches; whatever changes one of them — a move
// of an ancestor, deactivation, destruction, a change of its own mesh —
// shows in the very next frame, and a mesh added later joins.
TEST_F(RenderTest, BatchedMeshesFollowEveryKindOfChange) {
    load(camera("Cam", 1, "#000000", -1, 0) + "," +
         R"({"name": "P", "position": [-1.5, 0, 6], "children": [)" +
         cube("C", "[0, 0, 0]", "[0.5, 0.5, 0.5]", R"({"color": "#ff0000", "unlit": true})") + "]}," +
         cube("D", "[0, 0, 6]", "[0.5, 0.5, 0.5]", R"({"color": "#ff0000", "unlit": true})") + "," +
         cube("E", "[1.5, 0, 6]", "[0.5, 0.5, 0.5]", R"({"color": "#ff0000", "unlit": true})") + "," +
         cube("F", "[0, -1.2, 6]", "[1, 1, 1]", R"({"color": "#ff0000", "unlit": true})"));
    Camera* cam = e().find("Cam")->getComponent<Camera>();
    auto px = [&](const Image& img, Vec3 w) {
        Vec3 s = cam->worldToScreenPoint(w);
        return img.atPointer(s.x, s.y);
    };
    // F draws a mesh of its own: a small square, later moved up by its vertices.
    auto square = std::make_shared<Mesh>();
    square->vertices = {{-0.2f, -0.2f, 0}, {-0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, -0.2f, 0}};
    square->triangles = {0, 1, 2, 0, 2, 3};
    e().find("F")->getComponent<MeshFilter>()->setMesh(square);
    for (int i = 0; i < 6; ++i) shot();
    Image still = shot();
    for (Vec3 p : {Vec3{-1.5f, 0, 6}, Vec3{0, 0, 6}, Vec3{1.5f, 0, 6}, Vec3{0, -1.2f, 6}})
        EXPECT_TRUE(near(px(still, p), kRed)) << p.x << " " << p.y;

    e().find("P")->transform()->setPosition({-1.5f, 1.2f, 6});
    e().find("D")->setActive(false);
    e().destroy(e().find("E"));
    h_->step();  // the destruction happens at the end of a frame
    for (Vec3& v : square->vertices) v.y += 0.6f;
    square->markChanged();
    auto* g = e().createObject("G");
    g->transform()->setPosition({1.5f, 1.2f, 6});
    g->transform()->setLocalScale({0.5f, 0.5f, 0.5f});
    g->addComponent<MeshFilter>()->mesh = Mesh::primitive("Cube");
    g->addComponent<MeshRenderer>()->material() = Material{{0, 0, 1, 1}, nullptr, {1, 1}, {0, 0, 0, 1}, false, true};
    Image after = shot();
    EXPECT_TRUE(near(px(after, {-1.5f, 0, 6}), kBlack));
    EXPECT_TRUE(near(px(after, {-1.5f, 1.2f, 6}), kRed));
    EXPECT_TRUE(near(px(after, {0, 0, 6}), kBlack));
    EXPECT_TRUE(near(px(after, {1.5f, 0, 6}), kBlack));
    EXPECT_TRUE(near(px(after, {0, -1.2f, 6}), kBlack));
    EXPECT_TRUE(near(px(after, {0, -0.6f, 6}), kRed));
    EXPECT_TRUE(near(px(after, {1.5f, 1.2f, 6}), kBlue));
    // And back: reactivated, it draws again once still.
    e().find("P")->transform()->setPosition({-1.5f, 0, 6});
    for (auto& o : e().objects())
        if (o->name == "D") o->setActive(true);
    for (int i = 0; i < 6; ++i) shot();
    Image back = shot();
    EXPECT_TRUE(near(px(back, {-1.5f, 0, 6}), kRed));
    EXPECT_TRUE(near(px(back, {0, 0, 6}), kRed));
}

// Small meshes that move every frame are merged each frame into one draw
// per material, at their current pose. Of two bigger meshes, one at rest
// that stirs by a hair keeps its batch; one the game moved now and then
// draws on its own, and rejoins the batch once it has rested long enough.
TEST_F(RenderTest, MovingMeshesMergeAndRestingOnesKeepTheirBatch) {
    const std::string red = R"({"color": "#ff0000", "unlit": true})";
    std::string objects = camera("Cam", 1, "#000000", -1, 0) + R"(, {"name": "Rig", "position": [0, 1, 8], "children": [)";
    for (int i = 0; i < 12; ++i)
        objects += (i ? "," : "") + cube("Part" + std::to_string(i), "[" + std::to_string(i * 0.5f - 3) + ", 0, 0]",
                                         "[0.3, 0.3, 0.3]", red);
    objects += "]}," + cube("Rest", "[0.5, -1.5, 8]", "[1, 1, 1]", red) + "," +
               cube("Nudged", "[2.5, -1.5, 8]", "[1, 1, 1]", red);
    load(objects);
    // Too big to merge while they move: a square of 150 overlapping quads.
    auto tiles = std::make_shared<Mesh>();
    for (int q = 0; q < 150; ++q) {
        const int b = int(tiles->vertices.size());
        tiles->vertices.insert(tiles->vertices.end(), {{-0.3f, -0.3f, 0}, {-0.3f, 0.3f, 0}, {0.3f, 0.3f, 0}, {0.3f, -0.3f, 0}});
        tiles->triangles.insert(tiles->triangles.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    for (const char* n : {"Rest", "Nudged"}) e().find(n)->getComponent<MeshFilter>()->setMesh(tiles);
    Camera* cam = e().find("Cam")->getComponent<Camera>();
    Transform* rig = e().find("Rig")->transform();
    Transform* rest = e().find("Rest")->transform();
    Transform* nudged = e().find("Nudged")->transform();
    auto px = [&](const Image& img, Vec3 w) {
        Vec3 s = cam->worldToScreenPoint(w);
        return img.atPointer(s.x, s.y);
    };
    // The rig creeps up, the resting square stirs by a hundredth of a
    // millimetre, the nudged one is moved three times, a while apart.
    Image img;
    for (int f = 0; f < 60; ++f) {
        rig->setPosition({0, 1 + 0.01f * float(f), 8});
        rest->setPosition({0.5f, -1.5f + (f % 2 ? 1e-5f : 0.f), 8});
        if (f == 8 || f == 16 || f == 24) nudged->setPosition({2.5f, -1.5f + 0.05f * float(f / 8), 8});
        img = shot();
        if (f == 7) {
            EXPECT_EQ(e().renderer()->stats().draws, 2) << "the rig's parts; both squares in a batch";
        }
        if (f == 30) {
            EXPECT_EQ(e().renderer()->stats().draws, 3) << "the nudged square on its own";
        }
    }
    EXPECT_EQ(e().renderer()->stats().draws, 2) << "the nudged square back in the batch";
    EXPECT_TRUE(near(px(img, {-3, 1.59f, 8}), kRed));
    EXPECT_TRUE(near(px(img, {2.5f, 1.59f, 8}), kRed));
    EXPECT_TRUE(near(px(img, {0, 0.8f, 8}), kBlack)) << "nothing left where the rig started";
    EXPECT_TRUE(near(px(img, {0.5f, -1.5f, 8}), kRed));
    EXPECT_TRUE(near(px(img, {2.5f, -1.1f, 8}), kRed));
    EXPECT_TRUE(near(px(img, {2.5f, -1.75f, 8}), kBlack)) << "the nudged square drawn where it went";
}

// What a big box (a building block, still or moving) hides wholly is not
// handed to the GPU; a box it only partly covers is, and a box the camera
// does not draw hides nothing.
TEST_F(RenderTest, BoxesWhollyBehindABlockAreNotDrawn) {
    const std::string red = R"({"color": "#ff0000", "unlit": true})";
    load(camera("Cam", 1, "#000000", -1, 0) + "," +
         cube("Block", "[0, 0, 8]", "[12, 8, 1]", R"({"color": "#0000ff", "unlit": true})", 3) + "," +
         cube("Hidden", "[0, 0, 40]", "[2, 2, 2]", red) + "," + cube("Peeking", "[16, 0, 20]", "[2, 2, 2]", red));
    Camera* cam = e().find("Cam")->getComponent<Camera>();
    auto px = [&](const Image& img, Vec3 w) {
        Vec3 s = cam->worldToScreenPoint(w);
        return img.atPointer(s.x, s.y);
    };
    for (int i = 0; i < 6; ++i) shot();
    Image img = shot();
    EXPECT_EQ(e().renderer()->stats().triangles, 24) << "the block and the box peeking out";
    EXPECT_TRUE(near(px(img, {0, 0, 7.5f}), kBlue));
    EXPECT_TRUE(near(px(img, {16.8f, 0, 19}), kRed));
    cam->cullingMask = ~(1 << 3);
    img = shot();
    EXPECT_EQ(e().renderer()->stats().triangles, 24) << "both boxes, no block";
    EXPECT_TRUE(near(px(img, {0, 0, 39}), kRed));
    EXPECT_TRUE(near(px(img, {16.8f, 0, 19}), kRed));
    // A block that moves (merged anew each frame) hides as well.
    cam->cullingMask = -1;
    Transform* block = e().find("Block")->transform();
    for (int f = 0; f < 4; ++f) {
        block->setPosition({0, 0.01f * float(f + 1), 8});
        img = shot();
        EXPECT_EQ(e().renderer()->stats().triangles, 24) << "frame " << f;
    }
    EXPECT_TRUE(near(px(img, {0, 0, 7.5f}), kBlue));
}

// Over the cells the blocks hide, the sky is not drawn; the picture stays
// the same to the byte as with blocks too thin to hide anything. A block
// beyond the sky's depth (which the sky covers) hides nothing from it.
TEST_F(RenderTest, SkyLeavesOutOnlyWhatBlocksHide) {
    auto frame = [&](float depth) {
        SetUp();  // a scene of its own
        const std::string blue = R"({"color": "#0000ff", "unlit": true})", d = std::to_string(depth);
        load(camera("Cam", 0, "#000000", -1, 0) + "," +
             cube("Near", "[-6, -4, " + std::to_string(7.5f + depth / 2) + "]", "[12, 8, " + d + "]", blue) + "," +
             cube("Beyond", "[600, 400, 950]", "[1200, 800, " + d + "]", blue) +
             R"(, {"name": "Look", "components": [{"type": "RenderSettings", "fog": false}]})");
        for (int i = 0; i < 6; ++i) shot();
        return shot();
    };
    const Image open = frame(0.2f);
    ASSERT_EQ(open.w, 160);
    EXPECT_EQ(e().renderer()->stats().draws, 3) << "the two batches and the sky";
    const Image cut = frame(1);
    EXPECT_EQ(e().renderer()->stats().draws, 4) << "the two batches and the sky in two bands";
    EXPECT_TRUE(open.px == cut.px);
    EXPECT_TRUE(near(cut.at(40, 80), kBlue));
    EXPECT_FALSE(near(cut.at(120, 10), kBlue)) << "sky over the block beyond it";
}

// The ground, drawn after what stands on it, is left out over the cells a
// block hides, to the same bytes.
TEST_F(RenderTest, GroundLeavesOutOnlyWhatBlocksHide) {
    auto frame = [&](float depth, int& draws) {
        SetUp();
        load(R"({"name": "Cam", "position": [0, 3, 0], "euler": [12, 0, 0], "components": [{"type": "Camera"}]},
                {"name": "Look", "components": [{"type": "RenderSettings", "fog": false}]},)" +
             cube("Ground", "[0, -0.5, 100]", "[400, 1, 400]", R"({"color": "#30a030", "unlit": true})") + "," +
             cube("Block", "[-6, 4, " + std::to_string(10 + depth / 2) + "]", "[12, 8, " + std::to_string(depth) + "]",
                  R"({"color": "#0000ff", "unlit": true})"));
        for (int i = 0; i < 6; ++i) shot();
        Image img = shot();
        draws = e().renderer()->stats().draws;
        return img;
    };
    int openDraws = 0, cutDraws = 0;
    const Image open = frame(0.2f, openDraws), cut = frame(1, cutDraws);
    EXPECT_GT(cutDraws, openDraws) << "the ground in bands";
    EXPECT_TRUE(open.px == cut.px);
    EXPECT_TRUE(near(cut.at(40, 30), kBlue));
    EXPECT_TRUE(near(cut.at(120, 85), Vec3{48, 160, 48}));
}

// A thin cylinder far away is drawn with half its sides; a near one and a
// thick one keep them all.
TEST_F(RenderTest, FarThinCylindersDrawFewerSides) {
    const int full = 64, half = 32;  // triangles of the built-in cylinder, and of its far version
    struct Case {
        const char* pos;
        const char* scale;
        int triangles;
    };
    const Case cases[] = {{"[0, 0, 10]", "[0.4, 2, 0.4]", full}, {"[0, 0, 80]", "[0.4, 2, 0.4]", half},
                          {"[0, 0, 80]", "[3, 2, 3]", full}};
    std::string objects = camera("Cam", 1, "#000000", -1, 0);
    for (int i = 0; i < 3; ++i)  // each on a layer of its own
        objects += "," + cube("Post" + std::to_string(i), cases[i].pos, cases[i].scale,
                              R"({"color": "#ff0000", "unlit": true})", i + 1, "Cylinder");
    load(objects);
    Camera* cam = e().find("Cam")->getComponent<Camera>();
    for (int i = 0; i < 3; ++i) {
        cam->cullingMask = 1 << (i + 1);
        for (int f = 0; f < 6; ++f) shot();  // long enough to count as still
        EXPECT_EQ(e().renderer()->stats().triangles, cases[i].triangles) << cases[i].pos << " " << cases[i].scale;
    }
}

// A moving ball just off the side of the view is not drawn, though the
// corners of its box reach into it; one a little nearer the middle is.
TEST_F(RenderTest, MovingBallsOutOfViewAreNotDrawn) {
    struct Case {
        float x;
        bool drawn;
    };
    const Case cases[] = {{12.f, false}, {11.f, true}, {0.f, true}};
    std::string objects = camera("Cam", 1, "#000000", -1, 0);
    for (int i = 0; i < 3; ++i)  // each on a layer of its own
        objects += "," + cube("Ball" + std::to_string(i), "[0, 0, 10]", "[2, 2, 2]",
                              R"({"color": "#ff0000", "unlit": true})", i + 1, "Sphere");
    load(objects);
    Camera* cam = e().find("Cam")->getComponent<Camera>();
    for (int i = 0; i < 3; ++i) {
        cam->cullingMask = 1 << (i + 1);
        Transform* ball = e().find("Ball" + std::to_string(i))->transform();
        for (int f = 0; f < 3; ++f) {  // moving each frame: merged anew
            ball->setPosition({cases[i].x, 0.01f * float(f), 10});
            shot();
            EXPECT_EQ(e().renderer()->stats().triangles > 0, cases[i].drawn) << "x " << cases[i].x << " frame " << f;
        }
    }
}

// Shader programs kept in the data directory between runs: whatever is
// found there — entries cut short, garbage, a flipped byte, another driver's
// or build's, a file too big to be one, a directory in an entry's place — is
// built from source again and the scene looks the same; a directory that
// cannot be written only means nothing is kept.
TEST_F(RenderTest, ShaderProgramCacheSurvivesWhateverItFinds) {
    namespace fs = std::filesystem;
    const std::string scene =
        R"({"name": "Cam", "position": [0, 12, -12], "euler": [45, 0, 0],
            "components": [{"type": "Camera", "isMain": true, "clearFlags": 1}]},
           {"name": "Look", "components": [{"type": "RenderSettings", "ambient": [0.3, 0.3, 0.3, 1], "fog": false}]},
           {"name": "Sun", "euler": [90, 0, 0], "components": [{"type": "Light", "color": "#ffffff", "intensity": 0.7}]},)" +
        cube("Ground", "[0, 0, 0]", "[4, 1, 4]", R"({"color": "#ffffff"})", 0, "Plane") + "," +
        cube("Slab", "[0, 3, 0]", "[3, 0.2, 3]", R"({"color": "#808080"})");
    load(scene);
    const Image want = shot();  // no cache
    Camera* cam = e().find("Cam")->getComponent<Camera>();
    const Vec3 under = cam->worldToScreenPoint({0, 0, 0}), open = cam->worldToScreenPoint({0, 0, -5});

    // A fresh engine and renderer on the cache directory, as a new run of the game would be.
    auto run = [&](const std::string& dir, const std::string& build = "build 1") {
        SetUp();
        e().setRenderer(createGLRenderer(e(), GLRendererOptions{dir, build}));
        load(scene);
        Image got = shot();
        EXPECT_TRUE(near(got.atPointer(under.x, under.y), want.atPointer(under.x, under.y), 2));
        EXPECT_TRUE(near(got.atPointer(open.x, open.y), want.atPointer(open.x, open.y), 2));
    };
    auto said = [&](const std::string& line) { return e().log().count("renderer: shader cache entries " + line); };
    auto entries = [](const std::string& dir) {
        std::map<std::string, ino_t> files;  // name -> inode: a rewritten entry is a new file
        std::error_code ec;
        for (auto& f : fs::directory_iterator(dir, ec)) {
            struct stat st {};
            if (::stat(f.path().c_str(), &st) == 0) files[f.path().filename().string()] = st.st_ino;
        }
        return files;
    };

    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;  // done to every entry
        const char* line;                            // what the game says, then rebuilds
    };
    auto rewrite = [](const fs::path& p, const std::function<void(std::string&)>& change) {
        std::string bytes = testing_support::readText(p.string());
        change(bytes);
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    };
    const Case cases[] = {
        {"kept as they are", [](const fs::path&) {}, nullptr},
        {"garbage", [&](const fs::path& p) { rewrite(p, [](std::string& b) { b = "not a program"; }); }, "damaged, rebuilt"},
        {"cut short", [&](const fs::path& p) { rewrite(p, [](std::string& b) { b.resize(b.size() / 2); }); },
         "damaged, rebuilt"},
        {"empty", [&](const fs::path& p) { rewrite(p, [](std::string& b) { b.clear(); }); }, "damaged, rebuilt"},
        {"a byte of the binary flipped", [&](const fs::path& p) { rewrite(p, [](std::string& b) { b.back() ^= 0x5a; }); },
         "damaged, rebuilt"},
        {"made by another driver",
         [&](const fs::path& p) {
             rewrite(p, [](std::string& b) {
                 const size_t at = b.find('\n');  // inside the identity: vendor, renderer, version, build
                 if (at != std::string::npos) b[at + 1] ^= 0x20;
             });
         },
         "of another driver or build, rebuilt"},
        {"too big to be one", [](const fs::path& p) { fs::resize_file(p, 64u << 20); }, "unreadable or too big, rebuilt"},
        {"a directory in its place",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directories(p / "inside");
         },
         "unreadable or too big, rebuilt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = testing_support::tempDir("program-cache") + "/shaders";
        run(dir);  // builds and keeps every program the scene needs
        const auto kept = entries(dir);
        ASSERT_GE(kept.size(), 2u);
        EXPECT_EQ(said("damaged, rebuilt") + said("of another driver or build, rebuilt"), 0);
        for (auto& [name, inode] : kept) c.spoil(fs::path(dir) / name);

        run(dir);
        if (c.line) {
            EXPECT_EQ(said(c.line), 1) << "told once for all entries";
        } else {
            EXPECT_EQ(entries(dir), kept) << "loaded, not rewritten";
        }
        if (std::string(c.what) == "a directory in its place") {
            EXPECT_EQ(e().log().count("renderer: the shader cache cannot be written in " + dir +
                                      ", shaders are built from source"),
                      1);
            continue;
        }
        // Rewritten whole: the next run takes them as they are.
        const auto rebuilt = entries(dir);
        run(dir);
        EXPECT_EQ(entries(dir), rebuilt);
        EXPECT_EQ(said("damaged, rebuilt") + said("of another driver or build, rebuilt") +
                      said("unreadable or too big, rebuilt"),
                  0);
    }

    // Another build of the game does not take this one's programs.
    const std::string dir = testing_support::tempDir("program-cache-build") + "/shaders";
    run(dir, "build 1");
    run(dir, "build 2");
    EXPECT_EQ(said("of another driver or build, rebuilt"), 1);

    // Nowhere to keep them: a file where the directory should be.
    const std::string base = testing_support::tempDir("program-cache-file");
    std::ofstream(base + "/data") << "a file";
    run(base + "/data/shaders");
    EXPECT_EQ(e().log().count("renderer: the shader cache cannot be written in " + base +
                              "/data/shaders, shaders are built from source"),
              1);
}
