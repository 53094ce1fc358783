// Multi-resolution behaviours on small scenes, at several screen sizes.
#include <gtest/gtest.h>

#include "engine/core/Components.h"
#include "support/HeadlessFixture.h"
#include "ui/MultiresScale.h"

namespace {
std::unique_ptr<testing_support::Headless> at(int w, int h) {
    testing_support::HeadlessOptions o;
    o.run.screenW = w;
    o.run.screenH = h;
    return std::make_unique<testing_support::Headless>(o);
}
// Returns the first object of that name, or null. The engine keeps ownership, so the pointer must
// not outlive it; most callers use the result unchecked, so a misnamed object crashes the test.
eng::GameObject* find(testing_support::Headless& h, const std::string& name) {
    for (auto& o : h->objects())
        if (o->name == name) return o.get();
    return nullptr;
}
}  // namespace

TEST(Multires, AspectFactorEdgeCases) {
    // The expected factor is the screen's aspect over that of 800 x 480 (5:3). 1280 x 720 gives
    // (16/9) / (5/3) = 16/15, so 1.5 becomes 1.6 and -3 becomes -3.2; 2400 x 1080 gives 4/3.
    // EXPECT_EQ asks for the exact float, which on the design screen means an untouched value.
    EXPECT_EQ(multires::aspectFactor(1.5f, 800, 480), 1.5f);
    EXPECT_FLOAT_EQ(multires::aspectFactor(1.5f, 1280, 720), 1.6f);
    EXPECT_FLOAT_EQ(multires::aspectFactor(-3.0f, 1280, 720), -3.2f);
    EXPECT_EQ(multires::aspectFactor(1.0f, 2400, 1080), 1.3333334f);
}

TEST(Multires, BothSpriteBehavioursStretchOnlyHorizontalScaleAndPosition) {
    // Both component types must give the same result on the same scene, so each gets a fresh
    // engine; the streamed type tells which one failed.
    for (const char* type : {"Multires", "MultiresolutionObject"}) {
        auto h = at(1280, 720);
        h->load(std::string(R"({"objects": [{"name": "Bar", "position": [-3, 2, 5], "scale": [1.5, 0.5, 2],
            "components": [{"type": "SpriteRenderer"}, {"type": ")") + type + R"("}]}]})");
        h->step();
        eng::Transform* t = find(*h, "Bar")->transform();
        EXPECT_FLOAT_EQ(t->localScale().x, 1.6f) << type;
        EXPECT_FLOAT_EQ(t->localPosition().x, -3.2f) << type;
        // The other axes must keep their authored values to the bit, so these compare exactly.
        EXPECT_EQ(t->localScale().y, 0.5f);
        EXPECT_EQ(t->localScale().z, 2.0f);
        EXPECT_EQ(t->localPosition().y, 2.0f);
        EXPECT_EQ(t->localPosition().z, 5.0f);
        bool landscape = false;
        // One recorded call is enough, whenever it came; its argument is not looked at.
        for (auto& c : h->e().platform().calls()) landscape |= c.call == "setOrientation";
        EXPECT_TRUE(landscape) << type;
    }
}

TEST(Multires, DesignScreenKeepsTheAuthoredValues) {
    auto h = at(800, 480);
    // The component's x and y of 10 must not disturb the result: at 800 x 480 the authored numbers
    // come back exactly.
    h->load(R"({"objects": [{"name": "Bar", "position": [-3, 0, 0], "scale": [1.5, 1, 1],
        "components": [{"type": "SpriteRenderer"}, {"type": "MultiresolutionObject", "x": 10, "y": 10}]}]})");
    h->step();
    eng::Transform* t = find(*h, "Bar")->transform();
    EXPECT_EQ(t->localScale().x, 1.5f);
    EXPECT_EQ(t->localPosition().x, -3.0f);
}

TEST(MultiResSceneObject, InsetFollowsTheLongSideOfTheScreen) {
    struct Case { int w, h; float iw, ih; };
    // The expected sizes are multiples of 310 x 380. The 960 wide screen gives it unchanged, the
    // 720 square gives 720 / 960 = 0.75 of it, and the portrait screen gives 1920 / 640 = 3 times
    // it.
    for (const Case c : {Case{960, 540, 310, 380}, Case{1080, 1920, 930, 1140}, Case{720, 720, 232.5f, 285}}) {
        auto h = at(c.w, c.h);
        h->load(R"({"objects": [{"name": "Logo",
            "components": [{"type": "GUITexture"}, {"type": "MultiResSceneObject"}]}]})");
        h->step();
        auto* g = find(*h, "Logo")->getComponent<eng::GUITexture>();
        EXPECT_EQ(g->pixelInset, (eng::Rect{0, 0, c.iw, c.ih})) << c.w << "x" << c.h;
    }
}

TEST(MultiResSceneObject, WarnsWithoutAScreenTexture) {
    auto h = at(1280, 720);
    h->load(R"({"objects": [{"name": "Logo", "components": [{"type": "MultiResSceneObject"}]}]})");
    h->step();
    int warnings = 0;
    // Level and full text must both match, so rewording the message breaks this test. The count
    // has to be exactly one after a single frame.
    for (auto& l : h->e().log().entries())
        warnings += l.level == eng::LogLevel::Warning && l.text == "Failed to find a GUI Texture to use for MultiResSceneObject!";
    EXPECT_EQ(warnings, 1);
}

TEST(MultiresolutionObject, MultiScaleXStretchesOnlyTheNamedObjectsPosition) {
    auto h = at(2400, 1080);
    h->load(R"({"objects": [
        {"name": "Scaler", "components": [{"type": "MultiresolutionObject"}]},
        {"name": "Marker", "position": [3, 1, 0], "scale": [2, 1, 1]}]})");
    // No frame is stepped, so the change comes from the message alone: x goes from 3 to 3 * 4/3 =
    // 4, while the scale of 2 stays.
    find(*h, "Scaler")->sendMessage("MultiScaleX", std::string("Marker"));
    eng::Transform* t = find(*h, "Marker")->transform();
    EXPECT_FLOAT_EQ(t->localPosition().x, 4.0f);
    EXPECT_EQ(t->localScale().x, 2.0f);
    // Nothing is asserted after this; the test passes if an unknown name is tolerated without a
    // crash.
    find(*h, "Scaler")->sendMessage("MultiScaleX", std::string("Nobody"));  // absent: nothing
}
