// The canvas: layout by anchors against a reference resolution, buttons and
// their pointer handling, and the screen-space texture.
#include <cmath>

#include "engine/core/CanvasInput.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

namespace eng {

// ---- reflection ----
void Canvas::reflect(Reflector& r) {
    r.field("referenceResolution", referenceResolution);
    r.field("matchWidthOrHeight", matchWidthOrHeight);
    r.field("sortingOrder", sortingOrder);
}
void UIRect::reflect(Reflector& r) {
    r.field("anchorMin", anchorMin);
    r.field("anchorMax", anchorMax);
    r.field("pivot", pivot);
    r.field("anchoredPosition", anchoredPosition);
    r.field("sizeDelta", sizeDelta);
}
void UIText::reflect(Reflector& r) {
    r.field("text", text);
    r.field("fontSize", fontSize);
    r.field("color", color);
    r.enumField("align", align, 3);
    r.field("bold", bold);
}
void UIImage::reflect(Reflector& r) {
    r.field("sprite", sprite);
    r.field("color", color);
    r.field("raycastTarget", raycastTarget);
}
void ButtonBinding::reflect(Reflector& r) {
    r.field("target", target);
    r.field("message", message);
    r.field("arg", arg);
    r.field("hasArg", hasArg);
}
void UIButton::reflect(Reflector& r) {
    r.field("onClick", onClick);
    r.field("interactable", interactable);
    r.field("pressedSprite", pressedSprite);
    r.field("pressedTint", pressedTint);
}
void GUITexture::reflect(Reflector& r) {
    r.field("texture", texture);
    r.field("color", color);
    r.field("pixelInset", pixelInset);
}

// ---- layout ----
// Scales the reference resolution to the screen, blending between matching
// the width and matching the height in log space, so a screen twice as wide
// and half as high as the reference gives 1 at a 0.5 match.
float Canvas::scaleFactor() const {
    const float w = (float)Screen::width(), h = (float)Screen::height();
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || !(w > 0) || !(h > 0)) return 1;
    const float m = math::clamp01(matchWidthOrHeight);
    const float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * m);
}

namespace {

// Where an element sits: its pivot on the screen, the screen pixels per
// unit of its own space (canvas scale times the local scales down to it),
// and its size in its own units.
struct Frame {
    Vec2 origin{0}, scale{1}, size{0}, pivot{0};
};

Canvas* rootCanvasOf(const GameObject* obj) {
    Canvas* found = nullptr;
    for (const Transform* t = obj ? obj->transform() : nullptr; t; t = t->parent())
        if (auto* c = t->gameObject()->getComponent<Canvas>()) found = c;
    return found;
}

Frame screenFrame(const GameObject* obj) {
    Frame f;
    const Canvas* root = rootCanvasOf(obj);
    const float s = root ? root->scaleFactor() : 1;
    f.scale = {s, s};
    f.size = {(float)Screen::width() / s, (float)Screen::height() / s};
    return f;
}

Frame frameOf(const UIRect* r, int depth = 0) {
    const GameObject* obj = r->gameObject();
    // The root canvas covers the screen; so does the parent of an element
    // with no element above it, and of a chain deeper than any real layout.
    const Canvas* own = obj->getComponent<Canvas>();
    if (own && rootCanvasOf(obj) == own) return screenFrame(obj);
    const UIRect* parentRect = nullptr;
    for (const Transform* up = obj->transform() ? obj->transform()->parent() : nullptr; up; up = up->parent()) {
        if ((parentRect = up->gameObject()->getComponent<UIRect>())) break;
        if (up->gameObject()->getComponent<Canvas>()) break;
    }
    const Frame parent = parentRect && depth < 64 ? frameOf(parentRect, depth + 1) : screenFrame(obj);

    const Vec2 lo = -parent.pivot * parent.size;
    const Vec2 aMin = lo + r->anchorMin * parent.size;
    const Vec2 aMax = lo + r->anchorMax * parent.size;
    Frame f;
    f.size = (aMax - aMin) + r->sizeDelta;
    f.pivot = r->pivot;
    const Vec2 local = aMin + (aMax - aMin) * r->pivot + r->anchoredPosition;
    f.origin = parent.origin + parent.scale * local;
    const Vec3 ls = obj->transform() ? obj->transform()->localScale() : Vec3{1};
    f.scale = parent.scale * Vec2{ls.x, ls.y};
    return f;
}

}  // namespace

Canvas* UIRect::canvas() const { return getComponentInParent<Canvas>(); }

Rect UIRect::screenRect() const {
    if (!gameObject()) return {};
    const Frame f = frameOf(this);
    const Vec2 size = f.size * f.scale;
    Rect out{f.origin.x - f.pivot.x * size.x, f.origin.y - f.pivot.y * size.y, size.x, size.y};
    // A mirrored element still covers a proper rectangle.
    if (out.width < 0) { out.x += out.width; out.width = -out.width; }
    if (out.height < 0) { out.y += out.height; out.height = -out.height; }
    return out;
}

Rect GUITexture::screenRect() const {
    const Transform* t = transform();
    const Vec3 p = t ? t->position() : Vec3{0};
    return {p.x * (float)Screen::width() + pixelInset.x, p.y * (float)Screen::height() + pixelInset.y,
            pixelInset.width, pixelInset.height};
}

// ---- buttons ----
void UIButton::click() {
    // Copies: a handler may rebind the button or add listeners.
    const std::vector<ButtonBinding> bindings = onClick;
    for (const auto& b : bindings) {
        GameObject* target = b.target.get();
        if (!target || b.message.empty()) continue;
        target->sendMessage(b.message, b.hasArg ? MsgArg{b.arg} : MsgArg{});
    }
    const auto listeners = listeners_;
    for (const auto& fn : listeners) {
        if (!fn) continue;
        if (hasEngine()) engine().safeCall("button listener", this, fn);
        else fn();
    }
}

namespace {

struct Hit {
    UIButton* button = nullptr;   // the button the hit element acts through, if usable
    int sorting = 0;
    long long order = -1;         // drawing order: later siblings and children on top
};

// Walks the hierarchy in drawing order. The topmost element under the pointer
// that takes pointer hits (a button or an image marked as a ray-cast target)
// wins; it acts through its own button or the nearest one above it on the
// same canvas, so a panel over a button blocks it.
void visit(const Transform* t, const Canvas* canvas, const GameObject* canvasObj, Vec2 p, long long& counter, Hit& best) {
    const GameObject* obj = t->gameObject();
    if (!obj->activeSelf() || obj->isDestroying()) return;
    if (const Canvas* c = obj->getComponent<Canvas>()) {
        if (!c->enabled()) return;
        canvas = c;
        canvasObj = obj;
    }
    const long long order = counter++;
    if (canvas) {
        const UIRect* rect = obj->getComponent<UIRect>();
        const UIButton* ownButton = obj->getComponent<UIButton>();
        const UIImage* image = obj->getComponent<UIImage>();
        const bool target = (ownButton && ownButton->enabled()) || (image && image->enabled() && image->raycastTarget);
        if (rect && target && rect->screenRect().contains(p) &&
            (best.order < 0 || canvas->sortingOrder > best.sorting ||
             (canvas->sortingOrder == best.sorting && order > best.order))) {
            best.sorting = canvas->sortingOrder;
            best.order = order;
            UIButton* button = nullptr;
            for (const Transform* u = t; u; u = u->parent()) {
                if ((button = u->gameObject()->getComponent<UIButton>())) break;
                if (u->gameObject() == canvasObj) break;
            }
            best.button = button && button->enabled() && button->interactable ? button : nullptr;
        }
    }
    for (const Transform* ch : t->children())
        if (ch) visit(ch, canvas, canvasObj, p, counter, best);
}

UIButton* topmostButton(Engine& e, Vec2 p) {
    Hit best;
    long long counter = 0;
    for (GameObject* root : e.roots())
        if (root && root->transform()) visit(root->transform(), nullptr, nullptr, p, counter, best);
    return best.button;
}

template <class Fn>
void forEachButton(Engine& e, Fn&& fn) {
    for (const auto& o : e.objects()) {
        if (!o) continue;
        for (const auto& c : o->components())
            if (auto* b = dynamic_cast<UIButton*>(c.get())) fn(b);
    }
}

}  // namespace

void updateCanvasInput(Engine& e) {
    Input& in = e.input();
    if (in.blocked()) {
        forEachButton(e, [](UIButton* b) { b->setPressed(false); });
        return;
    }
    const bool down = in.primaryDown(), up = in.primaryUp();
    if (!down && !up) return;  // nothing to do in most frames
    const Vec2 p = in.primaryPosition();
    UIButton* hit = topmostButton(e, p);
    if (down && hit) hit->setPressed(true);
    if (!up) return;
    const bool clicked = hit && hit->pressed();
    forEachButton(e, [](UIButton* b) { b->setPressed(false); });
    if (clicked) hit->click();
}

}  // namespace eng
