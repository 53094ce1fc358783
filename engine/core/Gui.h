#pragma once
// The immediate-mode GUI pass: behaviours draw in onGUI in GUI coordinates
// (origin top-left, y down). Commands are collected each frame; the renderer
// draws them (lower depth on top) and headless runs keep them for tests.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"

namespace eng {

class Input;

// 2D affine matrix for GUI drawing (row-major 2x3).
struct GuiMatrix {
    float a = 1, b = 0, tx = 0;
    float c = 0, d = 1, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    GuiMatrix operator*(const GuiMatrix& o) const;
    static GuiMatrix rotationAbout(float degrees, Vec2 pivot);
    bool operator==(const GuiMatrix&) const = default;
};

struct GuiStyle {
    int fontSize = 24;
    Color textColor{1, 1, 1, 1};
    enum class Align { UpperLeft, UpperCenter, MiddleLeft, MiddleCenter } align = Align::UpperLeft;
    bool bold = false;
};

struct GuiCommand {
    enum class Kind { Texture, Label, Box } kind = Kind::Texture;
    Rect rect;                 // GUI coordinates, before the matrix
    std::shared_ptr<Texture> texture;
    Color color{1, 1, 1, 1};   // tint
    std::string text;
    GuiStyle style;
    GuiMatrix matrix;
    int depth = 0;
    unsigned order = 0;        // submission order within a depth
};

class Gui {
public:
    Color color{1, 1, 1, 1};
    int depth = 0;
    GuiMatrix matrix;

    void drawTexture(const Rect& r, const std::shared_ptr<Texture>& tex);
    void label(const Rect& r, const std::string& text, const GuiStyle& style = {});
    void box(const Rect& r, const std::string& text = "");
    // True in the frame the primary pointer is released inside a rect it went down in.
    bool button(const Rect& r, const std::string& text);
    bool button(const Rect& r, const std::shared_ptr<Texture>& tex);
    // Rotates what follows about a pivot (GUI coordinates), like the platform's pivot rotation.
    void rotateAroundPivot(float degrees, Vec2 pivot);

    // Engine side.
    void beginFrame(const Input* input, int screenHeight);
    void beginBehaviour();  // resets color, depth and matrix
    const std::vector<GuiCommand>& commands() const { return commands_; }
    // Sorted for drawing: higher depth first, then submission order.
    std::vector<const GuiCommand*> drawOrder() const;

private:
    bool buttonHit(const Rect& r);
    void push(GuiCommand c);
    std::vector<GuiCommand> commands_;
    const Input* input_ = nullptr;
    int screenH_ = 720;
    unsigned order_ = 0;
    Vec2 pressPos_{-1, -1};
};

}  // namespace eng
