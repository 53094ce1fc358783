// A street frame of the kind every level draws (still blocks and trees that
// end up in static batches, a truck that moves every frame, shadows, fog,
// sky, a see-through ghost, a sprite, a world text, a canvas and a GUI box)
// against its reference picture. The reference was rendered before the
// renderer's batching, culling and shadows were rebuilt: the frame must look
// the same within a small tolerance (shadow edges may be softer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "engine/core/Components.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Renderer.h"
#include "support/HeadlessFixture.h"
#include "support/ReferencePictures.h"

using namespace eng;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

std::string box(const std::string& name, Vec3 pos, Vec3 scale, const std::string& material,
                const std::string& mesh = "Cube", Vec3 euler = {0, 0, 0}) {
    std::ostringstream s;
    s << R"({"name": ")" << name << R"(", "position": [)" << pos.x << ", " << pos.y << ", " << pos.z
      << R"(], "euler": [)" << euler.x << ", " << euler.y << ", " << euler.z << R"(], "scale": [)" << scale.x << ", "
      << scale.y << ", " << scale.z << R"(], "components": [{"type": "MeshFilter", "mesh": ")" << mesh
      << R"("}, {"type": "MeshRenderer", "materials": [)" << material << "]}]}";
    return s.str();
}

std::string colour(const char* hex) { return std::string(R"({"color": ")") + hex + "\"}"; }

// Blocks of flats along both sides of a long street, parks with trees, a
// start box and a truck on the road.
std::string street() {
    const char* palette[] = {"#d8c49a", "#b5654a", "#6f7f8f", "#4f9c95", "#efe6cf"};
    std::string o = R"({"name": "Camera", "position": [0.5, 6.5, -12], "euler": [16, 0, 0],
        "components": [{"type": "Camera", "isMain": true, "fieldOfView": 60, "farClip": 400}]},
      {"name": "Sun", "euler": [50, -35, 0], "components": [{"type": "Light", "shadows": true}]},
      {"name": "Look", "components": [{"type": "RenderSettings", "fogStart": 40, "fogEnd": 160}]},)";
    o += box("Ground", {0, -0.01f, 150}, {60, 1, 60}, colour("#6fa35a"), "Plane") + ",";
    o += box("Road", {0, 0, 150}, {8, 0.02f, 400}, colour("#3b3f45")) + ",";
    for (int side : {-1, 1}) {
        o += box(side < 0 ? "Walk L" : "Walk R", {side * 5.5f, 0.075f, 150}, {3, 0.15f, 400}, colour("#c9c9c4")) + ",";
        for (int i = 0; i < 24; ++i) {
            const float z = 6 + i * 13.f;
            const int k = (i * 7 + (side > 0 ? 3 : 0)) % 5;
            const float h = 6 + float((i * 37 + side * 11 + 50) % 5) * 3.5f;
            const std::string name = std::string(side < 0 ? "Block L" : "Block R") + std::to_string(i);
            if (i % 6 == 3) {  // a park: lawn and two trees
                o += box(name + " trunk", {side * 10.f, 1, z}, {0.4f, 2, 0.4f}, colour("#6b4a2f"), "Cylinder") + ",";
                o += box(name + " crown", {side * 10.f, 3.4f, z}, {3, 3, 3}, colour("#3f8f3f"), "Icosphere") + ",";
                o += box(name + " trunk2", {side * 14.f, 1, z + 4}, {0.4f, 2, 0.4f}, colour("#6b4a2f"), "Cylinder") + ",";
                o += box(name + " crown2", {side * 14.f, 3.2f, z + 4}, {2.6f, 2.6f, 2.6f}, colour("#4a9a45"), "Icosphere") + ",";
                continue;
            }
            o += box(name, {side * 12.5f, h / 2, z}, {9, h, 11}, colour(palette[k])) + ",";
            o += box(name + " roof", {side * 12.f, h + 0.5f, z + 2}, {2, 1, 2}, colour("#8a8a8a")) + ",";
        }
    }
    o += box("Start L", {-3, 0.02f, 4}, {0.3f, 0.02f, 5}, R"({"color": "#ffffff", "unlit": true})") + ",";
    o += box("Start R", {3, 0.02f, 4}, {0.3f, 0.02f, 5}, R"({"color": "#ffffff", "unlit": true})") + ",";
    o += box("Cone", {-2, 0.4f, 14}, {0.5f, 0.8f, 0.5f}, colour("#ff7a1a"), "Cylinder") + ",";
    o += box("Ghost", {2.2f, 1.3f, 9}, {2, 2.6f, 5}, R"({"color": [0.6, 0.8, 1, 0.4], "transparent": true})") + ",";
    o += R"({"name": "Truck", "position": [-1.5, 0, 3], "children": [)" +
         box("Cab", {0, 1.6f, 2.2f}, {2.4f, 2.2f, 1.8f}, colour("#d83a2e")) + "," +
         box("Box", {0, 1.9f, -1}, {2.5f, 2.8f, 4.4f}, colour("#f0f0f0")) + "," +
         box("Wheel FL", {-1.2f, 0.5f, 2.2f}, {1, 0.3f, 1}, colour("#202020"), "Cylinder", {0, 0, 90}) + "," +
         box("Wheel FR", {1.2f, 0.5f, 2.2f}, {1, 0.3f, 1}, colour("#202020"), "Cylinder", {0, 0, 90}) + "]},";
    o += R"({"name": "Sign", "position": [-4.5, 3, 18], "components": [{"type": "TextMesh", "text": "HAULER",
        "fontSize": 48, "characterSize": 0.3, "color": "#ffd24a"}]},)";
    o += R"({"name": "Hud", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "UIRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
           "pivot": [0, 1], "anchoredPosition": [20, -20], "sizeDelta": [300, 70]},
          {"type": "UIImage", "color": [0.11, 0.14, 0.19, 0.8]},
          {"type": "UIText", "text": "REACH THE FINISH", "fontSize": 28, "color": "#f2b233"}]}]})";
    return "{\"objects\": [" + o + "]}";
}

class GuiBox : public Behaviour {
    HAULER_COMPONENT(GuiBox)
public:
    void onGUI() override { engine().gui().box({980, 600, 260, 90}, "SKIP INTRO"); }
};

}  // namespace

TEST(RenderPicture, AStreetFrameLooksAsBefore) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string err;
    ASSERT_TRUE(createOffscreenContext(64, 64, &err)) << err;
    HeadlessOptions o;
    o.run.screenW = 1280;
    o.run.screenH = 720;
    o.run.dataDir = testing_support::tempDir("render-picture");
    Headless h(o);
    h->types().add<GuiBox>();
    h->setRenderer(createGLRenderer(h.e()));
    h.load(street(), "street");
    h.e().find("Hud")->addComponent<GuiBox>();
    // A checker on the sprite and on a few blocks: textured batches too.
    auto checker = std::make_shared<Texture>();
    checker->width = checker->height = 8;
    checker->pixels.resize(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &checker->pixels[size_t(y * 8 + x) * 4];
            const bool dark = (x / 2 + y / 2) % 2;
            p[0] = dark ? 60 : 230, p[1] = dark ? 90 : 230, p[2] = dark ? 140 : 220, p[3] = 255;
        }
    for (int i : {1, 4, 8}) {
        auto& m = h.e().find("Block L" + std::to_string(i))->getComponent<MeshRenderer>()->material();
        m.texture = checker;
        m.tiling = {3, 4};
    }
    auto* sprite = h.e().createObject("Sprite")->addComponent<SpriteRenderer>();
    sprite->sprite = checker;
    sprite->transform()->setPosition({4.5f, 3, 16});
    sprite->transform()->setLocalScale({20, 20, 1});
    // The truck creeps forward every frame, so it never counts as still.
    Transform* truck = h.e().find("Truck")->transform();
    for (int f = 0; f < 8; ++f) {
        truck->setPosition({-1.5f, 0, 3 + 0.05f * float(f)});
        h.step();
    }
    const std::string path = testing_support::tempDir("render-picture-shot") + "/street.png";
    ASSERT_TRUE(h.e().renderer()->screenshot(h.e(), path));
    testing_support::Image img;
    ASSERT_TRUE(testing_support::loadPng(path, img, &err)) << err;
    // Compared at half size: shadow edges may soften, nothing may go missing.
    testing_support::CompareOptions opt;
    opt.pixelThreshold = 0.12;
    opt.shiftTolerance = 1;
    opt.maxDifferentFraction = 0.01;
    EXPECT_TRUE(testing_support::matchesReference("renderer-street", testing_support::shrink(img, 2), opt));
}
