#include "engine/core/Gui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"

namespace eng {

namespace {
// Where a pointer press lies when there is none.
constexpr float kNoPress = -1e30f;

// Inverse of an affine GUI matrix; a degenerate one maps everything far away
// so nothing under it can be hit.
GuiMatrix inverse(const GuiMatrix& m) {
    const float det = m.a * m.d - m.b * m.c;
    GuiMatrix r;
    if (std::fabs(det) < 1e-12f) {
        r.a = r.d = 0;
        r.tx = r.ty = kNoPress;
        return r;
    }
    r.a = m.d / det;
    r.b = -m.b / det;
    r.c = -m.c / det;
    r.d = m.a / det;
    r.tx = -(r.a * m.tx + r.b * m.ty);
    r.ty = -(r.c * m.tx + r.d * m.ty);
    return r;
}
}  // namespace

// (this * o) applies o first.
GuiMatrix GuiMatrix::operator*(const GuiMatrix& o) const {
    GuiMatrix r;
    r.a = a * o.a + b * o.c;
    r.b = a * o.b + b * o.d;
    r.tx = a * o.tx + b * o.ty + tx;
    r.c = c * o.a + d * o.c;
    r.d = c * o.b + d * o.d;
    r.ty = c * o.tx + d * o.ty + ty;
    return r;
}

// Positive angles turn clockwise on screen, since GUI y points down.
GuiMatrix GuiMatrix::rotationAbout(float degrees, Vec2 pivot) {
    const float rad = degrees * math::kDeg2Rad;
    const float cs = std::cos(rad), sn = std::sin(rad);
    GuiMatrix r;
    r.a = cs;
    r.b = -sn;
    r.c = sn;
    r.d = cs;
    r.tx = pivot.x - (cs * pivot.x - sn * pivot.y);
    r.ty = pivot.y - (sn * pivot.x + cs * pivot.y);
    return r;
}

void Gui::rotateAroundPivot(float degrees, Vec2 pivot) { matrix = GuiMatrix::rotationAbout(degrees, pivot) * matrix; }

void Gui::push(GuiCommand c) {
    c.color = color;
    c.matrix = matrix;
    c.depth = depth;
    c.order = order_++;
    commands_.push_back(std::move(c));
}

void Gui::drawTexture(const Rect& r, const std::shared_ptr<Texture>& tex) {
    if (!tex) return;  // nothing to draw
    GuiCommand c;
    c.kind = GuiCommand::Kind::Texture;
    c.rect = r;
    c.texture = tex;
    push(std::move(c));
}

void Gui::label(const Rect& r, const std::string& text, const GuiStyle& style) {
    GuiCommand c;
    c.kind = GuiCommand::Kind::Label;
    c.rect = r;
    c.text = text;
    c.style = style;
    push(std::move(c));
}

void Gui::box(const Rect& r, const std::string& text) {
    GuiCommand c;
    c.kind = GuiCommand::Kind::Box;
    c.rect = r;
    c.text = text;
    c.style.align = GuiStyle::Align::MiddleCenter;
    push(std::move(c));
}

bool Gui::button(const Rect& r, const std::string& text) {
    box(r, text);
    return buttonHit(r);
}

bool Gui::button(const Rect& r, const std::shared_ptr<Texture>& tex) {
    drawTexture(r, tex);
    return buttonHit(r);
}

// Hit tests run in the rect's own space: the pointer goes through the inverse
// of the current matrix, so rotated buttons hit where they are drawn.
bool Gui::buttonHit(const Rect& r) {
    if (!input_ || !input_->primaryUp()) return false;
    const Vec2 p = input_->primaryPosition();
    const GuiMatrix inv = inverse(matrix);
    const Vec2 up = inv.apply({p.x, (float)screenH_ - p.y});
    const Vec2 down = inv.apply(pressPos_);
    return pressPos_.x != kNoPress && r.contains(up) && r.contains(down);
}

void Gui::beginFrame(const Input* input, int screenHeight) {
    commands_.clear();
    order_ = 0;
    input_ = input;
    screenH_ = screenHeight;
    if (input) {
        // Keep the press through the frame of its release, then forget it.
        const Vec2 p = input->primaryPosition();
        if (input->primaryDown()) pressPos_ = {p.x, (float)screenHeight - p.y};
        else if (!input->primaryHeld() && !input->primaryUp()) pressPos_ = {kNoPress, kNoPress};
    } else {
        pressPos_ = {kNoPress, kNoPress};
    }
    beginBehaviour();
}

void Gui::beginBehaviour() {
    color = Color{1, 1, 1, 1};
    depth = 0;
    matrix = GuiMatrix{};
}

std::vector<const GuiCommand*> Gui::drawOrder() const {
    std::vector<const GuiCommand*> out;
    out.reserve(commands_.size());
    for (const auto& c : commands_) out.push_back(&c);
    std::stable_sort(out.begin(), out.end(), [](const GuiCommand* x, const GuiCommand* y) {
        if (x->depth != y->depth) return x->depth > y->depth;
        return x->order < y->order;
    });
    return out;
}

}  // namespace eng
