#pragma once
// Menus walked with a gamepad's d-pad (or the arrow keys): the first press
// shows an amber focus frame on the button nearest the middle of the screen,
// further presses move it to the nearest button in that direction, and A
// (the brake key, space) presses the focused button as a click of the
// primary pointer at its centre would — so every screen keeps its own button
// handling. Buttons are the menu buttons (sprite and collider, hit at their
// centre, which leaves out those behind a dialog) and the canvas buttons on
// screen. A press of the real pointer hides the frame again.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"
#include "engine/core/Ref.h"

class MenuFocus : public eng::Behaviour {
    HAULER_COMPONENT(MenuFocus)
public:
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onGUI() override;

    eng::Color frameColor{0.949f, 0.698f, 0.2f, 1};  // the HUD's amber
    float frameWidth = 6;  // pixels at 720 lines; scales with the screen
    // The focused button's name ("" while the frame is hidden), for tests and dumps.
    std::string focused;

    bool shown() const { return shown_; }
    eng::GameObject* focusedObject() const { return focus_.get(); }

private:
    struct Target {
        eng::GameObject* obj;
        eng::Rect rect;  // pointer coordinates
    };
    void gather();
    const Target* find(const eng::GameObject* obj) const;
    const Target* nearest(eng::Vec2 to) const;
    void move(eng::Vec2 dir);
    void press();

    std::vector<Target> targets_;
    eng::Ref<eng::GameObject> focus_;
    std::shared_ptr<eng::Texture> white_;
    bool shown_ = false;
    int clickPhase_ = 0;  // 1: the synthetic press went down, release next frame
    eng::Vec2 clickAt_{0};
};
