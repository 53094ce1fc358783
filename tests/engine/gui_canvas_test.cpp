// The immediate-mode GUI pass and the canvas: layout, hit tests, buttons.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Behaviour.h"
#include "engine/core/CanvasInput.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Gui.h"
#include "engine/core/Input.h"

using namespace eng;

namespace {

constexpr double kDt = 1.0 / 60.0;

// Compares within a thousandth of a pixel, because scaled and anchored rects come out of float
// arithmetic.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
    EXPECT_NEAR(got.width, want.width, 1e-3);
    EXPECT_NEAR(got.height, want.height, 1e-3);
}

// One GUI frame: the input of this frame, then the pass.
struct GuiFrame {
    Input in;
    Gui gui;
    // The events are injected before beginFrame so that they belong to this frame. With button
    // left at -1 no button event is sent, so a button that is down stays held while the pointer
    // moves. The 720 is the screen height used to turn pointer y, which grows upwards, into GUI y,
    // which grows downwards.
    void next(Vec2 pointer, int button = -1, bool down = false) {
        in.injectMouseMove(pointer);
        if (button >= 0) in.injectMouseButton(button, down);
        in.beginFrame(1.f / 60);
        gui.beginFrame(&in, 720);
    }
};

class Menu : public Behaviour {
    HAULER_COMPONENT(Menu)
public:
    Menu() {
        // Keeps the argument's text in order of arrival. A button bound without an argument shows
        // up as an empty string, which is how the canvas tests tell "Over" from "Back".
        onMessageArg("play", [this](const MsgArg& a) { played.push_back(msgArgText(a)); });
        onMessage("quit", [this] { ++quits; });
    }
    std::vector<std::string> played;
    int quits = 0;
};

}  // namespace

TEST(Gui, ButtonActsOnReleaseInsideTheRectItWentDownIn) {
    // GUI rect {100, 100, 200, 50} is pointer y in (570, 620].
    struct Case { Vec2 down, up; bool clicked; };
    // The last row releases at pointer y 560, which is GUI y 720 - 560 = 160, past the rect's
    // lower edge at 150. Without the flip, neither y 600 nor y 560 would fall in the rect's 100 to
    // 150.
    const Case cases[] = {
        {{150, 600}, {290, 580}, true},    // down and up inside
        {{150, 600}, {350, 600}, false},   // released outside
        {{350, 600}, {150, 600}, false},   // went down outside
        {{150, 600}, {150, 560}, false},   // y flipped: below the rect on screen
    };
    const Rect r{100, 100, 200, 50};
    for (const auto& c : cases) {
        // A new frame object for each case, so that no press is left over from the case before.
        GuiFrame f;
        f.next(c.down, 0, true);
        EXPECT_FALSE(f.gui.button(r, "Play"));  // never on the press
        // The pointer moves to its release point while the button is still held, so the move and
        // the release are tested in separate frames.
        f.next(c.up);
        EXPECT_FALSE(f.gui.button(r, "Play"));  // nor while held
        f.next(c.up, 0, false);
        EXPECT_EQ(f.gui.button(r, "Play"), c.clicked) << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y;
        f.next(c.up);
        EXPECT_FALSE(f.gui.button(r, "Play"));  // true for one frame only
    }
}

TEST(Gui, RotationAboutAPivotTurnsDrawingAndHits) {
    // Positive angles turn clockwise on screen (GUI y points down).
    const GuiMatrix m = GuiMatrix::rotationAbout(90, {200, 200});
    // The point lies 100 to the right of the pivot, so a clockwise quarter turn puts it 100 below,
    // at (200, 300).
    const Vec2 p = m.apply({300, 200});
    EXPECT_NEAR(p.x, 200, 1e-4);
    EXPECT_NEAR(p.y, 300, 1e-4);
    // Turns about the same pivot add up, here 30 + 60 = 90, so the product must send the point to
    // the same place as the single turn.
    const GuiMatrix twice = GuiMatrix::rotationAbout(30, {200, 200}) * GuiMatrix::rotationAbout(60, {200, 200});
    EXPECT_NEAR(twice.apply({300, 200}).x, 200, 1e-4);
    EXPECT_NEAR(twice.apply({300, 200}).y, 300, 1e-4);

    // A bar right of the pivot, turned 90 degrees, lies below it: hits follow the drawing.
    const Rect bar{250, 190, 100, 20};
    // The bar covers x 250 to 350 and y 190 to 210. After the turn about (200, 200) it covers x
    // 190 to 210 and y 250 to 350, so (200, 300) hits it and (300, 200), the middle of the
    // unturned bar, does not.
    for (auto [gui, hit] : {std::pair{Vec2{200, 300}, true}, std::pair{Vec2{300, 200}, false}}) {
        GuiFrame f;
        const Vec2 pointer{gui.x, 720 - gui.y};
        // Press and release both happen before button() is called at all. A click therefore has to
        // follow from where the pointer went down and up, not from the button having been asked
        // during the press.
        f.next(pointer, 0, true);
        f.next(pointer, 0, false);
        f.gui.rotateAroundPivot(90, {200, 200});
        EXPECT_EQ(f.gui.button(bar, "Wheel"), hit);
        ASSERT_EQ(f.gui.commands().size(), 1u);
        // The command carries the matrix that was in force when it was drawn, so that the reset
        // for the next behaviour does not straighten what is already collected.
        EXPECT_EQ(f.gui.commands()[0].matrix, f.gui.matrix);
        f.gui.beginBehaviour();
        EXPECT_EQ(f.gui.matrix, GuiMatrix{});  // each behaviour starts unrotated
    }
}

TEST(Gui, DrawOrderPutsHigherDepthFirstThenSubmissionOrder) {
    GuiFrame f;
    f.next({0, 0});
    auto tex = std::make_shared<Texture>();
    const int depths[] = {0, 5, 0, -1};
    // Each x equals its index, which lets the sorted list be read back as submission numbers.
    // Alpha varies too (0, 0.25, 0.5, 0.75), to show that the colour is taken at the time of the
    // call and not at the end.
    for (int i = 0; i < 4; ++i) {
        f.gui.depth = depths[i];
        f.gui.color = Color{1, 1, 1, i * 0.25f};
        f.gui.drawTexture({(float)i, 0, 1, 1}, tex);
    }
    f.gui.drawTexture({9, 9, 1, 1}, nullptr);  // no texture: nothing drawn
    // The depth is still -1 from the last turn of the loop, so the label ties with texture 3 and
    // follows it by submission order.
    f.gui.label({0, 0, 10, 10}, "Time");
    const auto order = f.gui.drawOrder();
    ASSERT_EQ(order.size(), 5u);
    // Depth 5 was submitted second and comes first. The two at depth 0 keep their order, 0 then 2,
    // and depth -1 closes the textures.
    const float xs[] = {1, 0, 2, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(order[i]->rect.x, xs[i]);
    EXPECT_EQ(order[0]->color.a, 0.25f);
    EXPECT_EQ(order[4]->kind, GuiCommand::Kind::Label);  // depth -1 is drawn last, on top
    f.next({0, 0});
    EXPECT_TRUE(f.gui.commands().empty());  // collected anew every frame
}

TEST(Canvas, ScaleFactorMatchesWidthHeightOrBetween) {
    Engine e;
    auto* canvas = e.createObject("Canvas")->addComponent<Canvas>();
    canvas->referenceResolution = {800, 480};
    struct Case { int w, h; float match, scale; };
    // For 1600x480 the width ratio is 1600 / 800 = 2 and the height ratio is 1. Match 0 takes the
    // width, match 1 the height, and 0.5 their geometric mean, sqrt(2 * 1), not the plain average
    // of 1.5.
    const Case cases[] = {
        {800, 480, 0.5f, 1}, {1600, 960, 0.5f, 2}, {1600, 480, 0, 2}, {1600, 480, 1, 1},
        {1600, 480, 0.5f, std::sqrt(2.f)}, {400, 480, 0.5f, std::sqrt(0.5f)},
    };
    for (const auto& c : cases) {
        e.platform().setScreenSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5) << c.w << "x" << c.h << " match " << c.match;
    }
}

class CanvasTest : public ::testing::Test {
protected:
    Engine e;
    void SetUp() override {
        // Has to come before the load, because the scene text names the Menu type.
        e.types().add<Menu>();
        // Reference 800x480, matching width. "Play" sits at the top right,
        // "Back" covers the lower left, a later "Over" overlaps "Back",
        // "Panel" on top of "Quit" blocks it; "Dim" is not interactable.
        e.loadObjectsFromJson(R"({"objects": [
          {"name": "Menu", "id": "menu", "components": [{"type": "Menu"}]},
          {"name": "Canvas", "components": [
             {"type": "Canvas", "referenceResolution": [800, 480], "matchWidthOrHeight": 0},
             {"type": "UIRect"}],
           "children": [
             {"name": "Play", "components": [
                {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                 "anchoredPosition": [-10, -10], "sizeDelta": [100, 50]},
                {"type": "UIImage"},
                {"type": "UIButton", "onClick": [{"target": "menu", "message": "play", "arg": "Level3", "hasArg": true}]}],
              "children": [{"name": "Label", "components": [
                {"type": "UIRect", "sizeDelta": [20, 10]}, {"type": "UIImage"}, {"type": "UIText", "text": "Play"}]}]},
             {"name": "Margin", "components": [
                {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]}]},
             {"name": "Back", "components": [
                {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 100]},
                {"type": "UIButton", "onClick": [{"target": "menu", "message": "play", "arg": "Back", "hasArg": true}]}]},
             {"name": "Over", "components": [
                {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                 "anchoredPosition": [100, 0], "sizeDelta": [200, 100]},
                {"type": "UIButton", "onClick": [{"target": "menu", "message": "play"}]}]},
             {"name": "Quit", "components": [
                {"type": "UIRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [100, 100]},
                {"type": "UIButton", "onClick": [{"target": "menu", "message": "quit"}]}]},
             {"name": "Panel", "components": [
                {"type": "UIRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [40, 40]},
                {"type": "UIImage"}]},
             {"name": "Dim", "components": [
                {"type": "UIRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [50, 50]},
                {"type": "UIButton", "interactable": false, "onClick": [{"target": "menu", "message": "quit"}]}]}
           ]}
        ]})", "canvas test");
        menu = e.find("Menu")->getComponent<Menu>();
    }
    // The path is relative to the canvas, such as "Play/Label". Gives null when no object is found
    // there or when it has no UIRect.
    UIRect* rect(const std::string& path) {
        Transform* t = e.find("Canvas")->transform()->find(path);
        return t ? t->gameObject()->getComponent<UIRect>() : nullptr;
    }
    // One frame of pointer input; the canvas step runs after the frame's input
    // (running it again is harmless when the frame loop already did).
    void pointer(Vec2 p, int down = -1) {
        e.input().injectMouseMove(p);
        // -1 leaves the button as it was, 1 presses it and 0 releases it. The event goes in before
        // the frame runs, so that this frame sees it.
        if (down >= 0) e.input().injectMouseButton(0, down == 1);
        e.frame(kDt);
        updateCanvasInput(e);
    }
    // Press and release take a frame each, because a click is judged on the release against the
    // button that was pressed earlier.
    void tap(Vec2 at, Vec2 release) {
        pointer(at, 1);
        pointer(release, 0);
    }
    Menu* menu = nullptr;
};

TEST_F(CanvasTest, RectsFollowAnchorsAtTwoScreenSizes) {
    e.platform().setScreenSize(800, 480);
    // The top right anchor (800, 480) moved by (-10, -10) puts the pivot corner at (790, 470), and
    // taking off the size 100x50 gives (690, 420). The label is centred in it: the centre (740,
    // 445) less half of 20x10 is (730, 440).
    expectRect(rect("Play")->screenRect(), {690, 420, 100, 50});
    expectRect(rect("Play/Label")->screenRect(), {730, 440, 20, 10});
    // Anchors at opposite corners make the size follow the parent, with sizeDelta added: 800 - 20
    // = 780 wide and 480 - 20 = 460 high, centred, so 10 on each side.
    expectRect(rect("Margin")->screenRect(), {10, 10, 780, 460});
    expectRect(e.find("Canvas")->getComponent<UIRect>()->screenRect(), {0, 0, 800, 480});
    // The match is 0, so the height of 1200 has no say in the scale. Offsets and sizes double:
    // Play's pivot corner is at (1600 - 20, 1200 - 20) = (1580, 1180) and its size is 200x100.
    e.platform().setScreenSize(1600, 1200);  // scale 2 from the width
    expectRect(rect("Play")->screenRect(), {1380, 1080, 200, 100});
    expectRect(rect("Play/Label")->screenRect(), {1460, 1120, 40, 20});
    expectRect(rect("Margin")->screenRect(), {20, 20, 1560, 1160});
    // The element's own scale grows it about its pivot, children with it.
    rect("Play")->transform()->setLocalScale({2, 0.5f, 1});
    // The pivot corner stays at (1580, 1180) while the size becomes 400x50. The label is 80x10
    // about the new centre (1380, 1155).
    expectRect(rect("Play")->screenRect(), {1180, 1130, 400, 50});
    expectRect(rect("Play/Label")->screenRect(), {1340, 1150, 80, 10});
}

TEST_F(CanvasTest, ButtonsClickOnReleaseInsideTheButtonPressed) {
    e.platform().setScreenSize(800, 480);
    struct Case { const char* what; Vec2 down, up; std::vector<std::string> played; int quits; };
    // A press on the label reaches its parent button, while Panel, an image with no button above
    // it, swallows the press meant for Quit. Panel covers x 380 to 420 and y 220 to 260, so (440,
    // 270) is beside it but still on Quit. Back and Over share x 100 to 200, where the later
    // sibling wins.
    const std::vector<Case> cases = {
        {"inside, bound text", {700, 430}, {780, 460}, {"Level3"}, 0},
        {"on its child label", {740, 445}, {740, 445}, {"Level3"}, 0},
        {"released outside", {700, 430}, {400, 240}, {}, 0},
        {"went down outside", {600, 430}, {700, 430}, {}, 0},
        {"later sibling on top", {150, 50}, {150, 50}, {""}, 0},
        {"earlier sibling where uncovered", {50, 50}, {50, 50}, {"Back"}, 0},
        {"image on top blocks", {400, 240}, {400, 240}, {}, 0},
        {"beside the image", {440, 270}, {440, 270}, {}, 1},
        {"not interactable", {20, 460}, {20, 460}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the one menu of the fixture, so its records are emptied before each tap.
        menu->played.clear();
        menu->quits = 0;
        tap(c.down, c.up);
        EXPECT_EQ(menu->played, c.played);
        EXPECT_EQ(menu->quits, c.quits);
    }
}

TEST_F(CanvasTest, PressedStateListenersAndHigherSortingOrder) {
    e.platform().setScreenSize(800, 480);
    auto* play = rect("Play")->getComponent<UIButton>();
    int heard = 0;
    // A listener added in code works beside the message bound in the scene data: one click has to
    // raise the count and also send "Level3".
    play->addListener([&] { ++heard; });
    pointer({700, 430}, 1);
    EXPECT_TRUE(play->pressed());
    // Moves within the button with no button event, so the pressed state must survive a frame in
    // which nothing but the pointer changes.
    pointer({705, 430});
    EXPECT_TRUE(play->pressed());
    pointer({705, 430}, 0);
    EXPECT_FALSE(play->pressed());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(menu->played, (std::vector<std::string>{"Level3"}));

    // A second canvas covering the screen, drawn after the first: its sorting
    // order, not the drawing order, decides which one is on top.
    GameObject* top = e.createObject("Top");
    auto* topCanvas = top->addComponent<Canvas>();
    // Below the first canvas, although this one was created later. The cover must get no click as
    // long as this holds.
    topCanvas->sortingOrder = -1;
    top->addComponent<UIRect>();
    GameObject* cover = e.createObject("Cover", top->transform());
    auto* r = cover->addComponent<UIRect>();
    // Anchors from corner to corner with no size added make the cover as large as its canvas, so
    // it lies over Play's position too.
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    int covered = 0;
    cover->addComponent<UIButton>()->addListener([&] { ++covered; });
    tap({700, 430}, {700, 430});
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(covered, 0);
    // Changed between two taps with nothing rebuilt, so the order has to be read again at each hit
    // test.
    topCanvas->sortingOrder = 1;
    tap({700, 430}, {700, 430});
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(covered, 1);
    top->setActive(false);  // gone: the first canvas gets it again
    tap({700, 430}, {700, 430});
    EXPECT_EQ(heard, 3);
}

TEST(GUITexture, PositionIsAScreenFractionPlusThePixelInset) {
    Engine e;
    e.platform().setScreenSize(1280, 720);
    GameObject* o = e.createObject("Logo");
    o->transform()->setPosition({0.5f, 0.25f, 0});
    auto* g = o->addComponent<GUITexture>();
    g->pixelInset = {-50, -20, 100, 40};
    // 0.5 * 1280 - 50 = 590 and 0.25 * 720 - 20 = 160. The rect ends at y 200, which is why the
    // point at y 210 misses.
    expectRect(g->screenRect(), {590, 160, 100, 40});
    EXPECT_TRUE(g->hitTest({600, 170}));
    EXPECT_FALSE(g->hitTest({600, 210}));
}
