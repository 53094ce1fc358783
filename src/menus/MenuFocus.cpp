/*
 * Turns direction keys into a focused button and Space into a synthetic pointer click. While the
 * frame is shown or a direction is pressed, update() rebuilds targets_ with gather(), makes sure
 * focus_ is one of them, then lets move() or press() act on it; onGUI() draws the frame from the
 * same list. Pointers from find() and nearest() point into targets_, so they hold only until the
 * next gather(). A click takes two updates, tracked by clickPhase_: down in one, up in the next.
 */
#include "menus/MenuFocus.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Reflect.h"
#include "menus/MenuButton.h"
#include "menus/PointerHit.h"

using namespace eng;

void MenuFocus::reflect(Reflector& r) {
    r.field("frameColor", frameColor);
    r.field("frameWidth", frameWidth);
    r.field("focused", focused);
}

void MenuFocus::start() { white_ = engine().resources().texture("2D/UI/white"); }

namespace {

// Projects the four corners of the sprite to the screen and takes their bounding box, so a rotated
// object still gets an upright rectangle. Without a sprite renderer a square of one local unit
// stands in for the size.
Rect spriteRect(Engine& e, GameObject* obj, const Camera* cam) {
    Transform* t = obj->transform();
    Vec2 half{0.5f, 0.5f};
    if (auto* sr = obj->getComponent<SpriteRenderer>()) half = sr->size() * 0.5f;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (float sx : {-1.f, 1.f})
        for (float sy : {-1.f, 1.f}) {
            Vec3 s = cam->worldToScreenPoint(t->transformPoint(Vec3{sx * half.x, sy * half.y, 0}));
            x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
        }
    (void)e;
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 centre(const Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

}  // namespace

void MenuFocus::gather() {
    targets_.clear();
    Engine& e = engine();
    const float W = float(e.platform().screenWidth()), H = float(e.platform().screenHeight());
    // Only the centre has to be on screen, since that is where press() clicks; a button cut by the
    // edge still counts.
    auto onScreen = [&](const Rect& r) {
        Vec2 c = centre(r);
        return r.width > 0 && r.height > 0 && c.x >= 0 && c.x < W && c.y >= 0 && c.y < H;
    };
    for (const auto& sp : e.objects()) {
        GameObject* obj = sp.get();
        if (!obj->activeInHierarchy()) continue;
        if (auto* mb = obj->getComponent<MenuButton>(); mb && mb->enabled()) {
            const Camera* cam = mb->camera ? mb->camera.get() : e.mainCamera();
            if (!cam) continue;
            Rect r = spriteRect(e, obj, cam);
            if (!onScreen(r)) continue;
            // Only what the pointer would hit there: nothing in front of it.
            RaycastHit hit;
            // Without physics no sprite button becomes a target.
            if (!e.physics() || !e.physics()->raycast(cam->screenPointToRay(centre(r)), hit) || hit.gameObject != obj)
                continue;
            targets_.push_back({obj, r});
        } else if (auto* ui = obj->getComponent<UIButton>(); ui && ui->interactable) {
            auto* rect = obj->getComponent<UIRect>();
            if (!rect) continue;
            Rect r = rect->screenRect();
            if (onScreen(r)) targets_.push_back({obj, r});
        }
    }
}

const MenuFocus::Target* MenuFocus::find(const GameObject* obj) const {
    for (const Target& t : targets_)
        if (t.obj == obj) return &t;
    return nullptr;
}

// Null only when there are no targets; of two equally near ones the earlier in the list stays.
const MenuFocus::Target* MenuFocus::nearest(Vec2 to) const {
    const Target* best = nullptr;
    float bestD = 0;
    for (const Target& t : targets_) {
        float d = glm::length(centre(t.rect) - to);
        if (!best || d < bestD) best = &t, bestD = d;
    }
    return best;
}

// Splits the offset to each target into the part along the press and the part across it, and takes
// the lowest along + 2 * side. For a press to the right, a button at offset (100, 20) scores 140
// and one at (60, 50) scores 160, so the first wins although it is farther away. With no candidate
// the focus stays where it is.
void MenuFocus::move(Vec2 dir) {
    const Target* from = find(focus_.get());
    if (!from) return;
    const Vec2 c0 = centre(from->rect);
    const Target* best = nullptr;
    float bestScore = 0;
    for (const Target& t : targets_) {
        if (&t == from) continue;
        Vec2 d = centre(t.rect) - c0;
        float along = d.x * dir.x + d.y * dir.y, side = std::fabs(d.x * dir.y - d.y * dir.x);
        // Within about 60 degrees of the press; straight ahead wins over a
        // nearer button off to the side.
        if (along <= 1 || side > 2 * along) continue;
        float score = along + 2.f * side;
        if (!best || score < bestScore) best = &t, bestScore = score;
    }
    if (best) focus_ = Ref<GameObject>(best->obj);
}

void MenuFocus::press() {
    const Target* t = find(focus_.get());
    if (!t) return;
    Input& in = engine().input();
    // Kept for the release, which must land on the same spot even if the button has moved by then.
    clickAt_ = centre(t->rect);
    if (in.touchMode()) {
        in.injectTouch(0, TouchPhase::Began, clickAt_);
    } else {
        // The move comes first because the button event carries no position of its own.
        in.injectMouseMove(clickAt_);
        in.injectMouseButton(0, true);
    }
    clickPhase_ = 1;
}

void MenuFocus::update() {
    Input& in = engine().input();
    // In the update that sends the release the pointer test below is skipped, so the menu's own
    // press does not hide the frame.
    if (clickPhase_ == 1) {
        // The press went down last frame; release it over the same spot.
        if (in.touchMode()) in.injectTouch(0, TouchPhase::Ended, clickAt_);
        else in.injectMouseButton(0, false);
        clickPhase_ = 0;
    } else if (in.primaryDown()) {
        shown_ = false;  // the player took the pointer
    }
    const struct { int key; Vec2 dir; } pad[] = {
        {key::Up, {0, 1}}, {key::Down, {0, -1}}, {key::Left, {-1, 0}}, {key::Right, {1, 0}}};
    Vec2 dir{0};
    // When several directions go down in one frame, the last match in the table wins, for example
    // right over up.
    for (const auto& p : pad)
        if (in.getKeyDown(p.key)) dir = p.dir;
    const bool act = in.getKeyDown(key::Space);
    // Space alone does not bring up the frame. Leaving here also saves gather() and its ray casts
    // while the frame is hidden.
    if (!shown_ && dir == Vec2{0}) {
        focused.clear();
        return;
    }
    gather();
    const Target* cur = find(focus_.get());
    if (!shown_ || !cur) {
        // First press, or the focused button went away: start near the middle
        // (or where the lost one was).
        Vec2 at{engine().platform().screenWidth() * 0.5f, engine().platform().screenHeight() * 0.5f};
        if (const Target* n = nearest(at)) focus_ = Ref<GameObject>(n->obj);
        else focus_ = Ref<GameObject>();
        // With no button to focus the frame stays hidden, and the next direction press tries
        // again.
        shown_ = bool(focus_);
        // The press was spent on placing the focus; without this it would also move on to a
        // neighbour.
        dir = Vec2{0};
    }
    // Moving comes before pressing, so a direction and Space in the same frame click the newly
    // focused button.
    if (dir != Vec2{0}) move(dir);
    if (act && shown_ && clickPhase_ == 0) press();
    focused = focus_ ? focus_->name : "";
}

void MenuFocus::onGUI() {
    if (!shown_ || !white_) return;
    const Target* t = find(focus_.get());
    if (!t) return;
    Engine& e = engine();
    const float H = float(e.platform().screenHeight());
    // The default width of 6 gives 9 pixels at 1080 lines; the floor of 2 keeps the frame visible
    // on small screens.
    const float w = std::max(2.f, frameWidth * H / 720.f), pad = w;
    // Pointer rect to GUI coordinates (y down), grown by the frame.
    Rect r{t->rect.x - pad, H - (t->rect.y + t->rect.height) - pad, t->rect.width + 2 * pad, t->rect.height + 2 * pad};
    Gui& g = e.gui();
    g.color = frameColor;
    g.depth = -1000;  // above everything else on the GUI pass
    g.drawTexture({r.x, r.y, r.width, w}, white_);
    g.drawTexture({r.x, r.y + r.height - w, r.width, w}, white_);
    // The side strips leave out the rows of the top and bottom strips, so a translucent colour is
    // not drawn twice in the corners.
    g.drawTexture({r.x, r.y + w, w, r.height - 2 * w}, white_);
    g.drawTexture({r.x + r.width - w, r.y + w, w, r.height - 2 * w}, white_);
}
