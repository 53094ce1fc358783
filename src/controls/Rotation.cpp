/*
 * Turns touches, mouse or keyboard into a wheel angle, total, in degrees, and writes total /
 * divider to the truck's steer. Each unpaused update re-lays the wheel if the screen size changed,
 * passes presses to OnDown and moves to OnDrag, then winds total back toward zero while isMouseUp
 * is set. Dragging adds up differences between successive pointer angles, so OnDown has to seed p1
 * and angle1 before OnDrag runs. Pointer positions measure y up from the bottom and GUI rectangles
 * measure it down from the top; centre and isInBounds convert between the two.
 */
#include "controls/Rotation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/core/Value.h"
#include "game/GameKeys.h"
#include "ui/MyUtils.h"
#include "vehicle/DriveScript.h"

using namespace eng;

Rotation::Rotation() {
    onMessage("OnUp", [this] { OnUp(); });
    onMessageArg("Pause", [this](const MsgArg& a) { Pause(msgArgBool(a)); });
}

// Values bound here for stx, sty, both rectangles, driveScript and Platform do not last, because
// start overwrites them.
void Rotation::reflect(Reflector& r) {
    r.field("Truck", Truck);
    r.field("Truck1", Truck1);
    r.field("Truck2", Truck2);
    r.field("Truck3", Truck3);
    r.field("Truck4", Truck4);
    r.field("Truck5", Truck5);
    r.field("Truck6", Truck6);
    r.field("touchRectTexture", touchRectTexture);
    r.field("driveScript", driveScript);
    r.field("stx", stx);
    r.field("sty", sty);
    r.field("steeringRect", steeringRect);
    r.field("steeringRect2", steeringRect2);
    r.field("p1", p1);
    r.field("angle1", angle1);
    r.field("angle2", angle2);
    r.field("total", total);
    r.field("isMouseUp", isMouseUp);
    r.field("isPaused", isPaused);
    r.field("Platform", Platform);
    r.field("steeringTouchPoint", steeringTouchPoint);
}

Rect Rotation::wheelRect(float w, float h) {
    // Authored for 800 x 480 and square in pixels; on screens wider than the
    // design the width-scaled wheel would reach past the bottom edge, so it
    // keeps to half the height and rises until it fits with a small margin.
    float size = 220.f / MyUtils::kDesignWidth * w;
    size = std::min(size, 0.5f * h);
    float y = 260.f / MyUtils::kDesignHeight * h;
    // At 1600 x 720 the size 440 is cut to 360, and y goes from 390 to 720 - 360 - 9 = 351. At 800
    // x 480 this bound also applies and lifts y from 260 to 254.
    y = std::min(y, h - size - 6.f / MyUtils::kDesignHeight * h);
    return Rect{10.f / MyUtils::kDesignWidth * w, y, size, size};
}

// Remembers the screen size it worked from; update compares that with the current size to decide
// when to run this again.
void Rotation::layout() {
    laidW_ = Screen::width();
    laidH_ = Screen::height();
    steeringRect = wheelRect((float)laidW_, (float)laidH_);
    stx = steeringRect.x;
    sty = steeringRect.y;
    // The touch area reaches 90 design units beyond the picture's left and top edges.
    steeringRect2 = Rect{stx - MyUtils::getX(90), sty - MyUtils::getY(90),
                         steeringRect.width + MyUtils::getX(180), steeringRect.height + MyUtils::getX(180)};
}

void Rotation::start() {
    layout();
    const Ref<GameObject>* trucks[] = {&Truck1, &Truck2, &Truck3, &Truck4, &Truck5, &Truck6};
    const int chosen = engine().prefs().getInt(game::pref::Truck);
    // A stored choice outside 1 to 6 leaves Truck as it was bound.
    if (chosen >= 1 && chosen <= 6) Truck = *trucks[chosen - 1];
    GameObject* t = Truck.get();
    // The reference is empty when there is no truck or no DriveScript on it, and writeSteer then
    // does nothing.
    driveScript = Ref<DriveScript>(t ? t->getComponent<DriveScript>() : nullptr);
    Platform = static_cast<int>(engine().platform().code());
}

// On an 800 x 480 screen the wheel is at (10, 254) with size 220, so its centre is x = 120 and y =
// 480 - 254 - 110 = 116.
Vec2 Rotation::centre() const {
    return {steeringRect.x + steeringRect.width * 0.5f,
            (float)Screen::height() - steeringRect.y - steeringRect.height * 0.5f};
}

bool Rotation::isInBounds(Vec2 p) const {
    const float gx = p.x, gy = (float)Screen::height() - p.y;
    const Rect& r = steeringRect2;
    return gx >= r.x && gx < r.x + r.width && gy >= r.y && gy < r.y + r.height;
}

float Rotation::GetAngleOfLineBetweenTwoPoints(Vec2 a, Vec2 b) {
    return std::atan2(b.y - a.y, b.x - a.x) * 57.295776f;
}

// A divider of zero or less leaves steer at its previous value, which also avoids dividing by
// zero.
void Rotation::writeSteer() {
    if (DriveScript* ds = driveScript.get())
        if (ds->divider > 0) ds->steer = total / ds->divider;
}

// Storing the angle of the same point that p1 holds makes the first OnDrag see no change, so the
// wheel does not jump to the finger.
void Rotation::OnDown(Vec2 touch) {
    isMouseUp = false;
    p1 = touch;
    angle1 = GetAngleOfLineBetweenTwoPoints(centre(), p1);
}

void Rotation::OnDrag(Vec2 touch) {
    // Each sample measures where the pointer was at the previous call.
    angle2 = GetAngleOfLineBetweenTwoPoints(centre(), p1);
    total = std::clamp(total, -kMaxTurn, kMaxTurn);
    // Only whole degrees count, but the full angles are kept, so slow turns are not lost: 40.2 to
    // 40.8 adds nothing, and then 41.1 gives a one-degree step.
    const int now = static_cast<int>(angle2), old = static_cast<int>(angle1);
    if (now != old) {
        // Both branches add old - now, so a clockwise turn raises total: -40 to -50 adds 10, and
        // so does 40 to 30. When the sign changes or one side is 0, neither branch runs, which
        // keeps the jump from 179 to -179 from counting as 358 degrees.
        if (now < 0 && old < 0) {
            total += (float)(std::abs(now) - std::abs(old));
            writeSteer();
        } else if (now >= 1 && old >= 1) {
            total += (float)(std::abs(old) - std::abs(now));
            writeSteer();
        }
    }
    angle1 = angle2;
    p1 = touch;
}

void Rotation::OnUp() {
    isMouseUp = true;
    angle1 = angle2;
}

void Rotation::update() {
    if (isPaused) return;
    if (Screen::width() != laidW_ || Screen::height() != laidH_) layout();
    Input& in = engine().input();
    // Platform is 0 until start stores the real code, and 0 is handled as desktop.
    const bool desktop = Platform == 0 || Platform == static_cast<int>(PlatformCode::Desktop);
    if (!desktop) {
        // Also releases the wheel when the finger's end was not seen here, for example because it
        // lifted while paused.
        if (in.touchCount() == 0) {
            angle1 = angle2;
            isMouseUp = true;
        }
        const auto& touches = in.touches();
        for (int i = 0; i < (int)touches.size(); ++i) {
            const Touch& t = touches[i];
            if (t.phase == TouchPhase::Began && isInBounds(t.position)) {
                OnDown(t.position);
                steeringTouchPoint = i;
            } else if (t.phase == TouchPhase::Moved && isInBounds(t.position)) {
                OnDrag(t.position);
            } else if ((t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) && i == steeringTouchPoint) {
                angle1 = angle2;
                isMouseUp = true;
            }
        }
    } else {
        const float a = in.getAxis("Horizontal");
        if (a != 0) {
            isMouseUp = false;
            total += a * 8;
            writeSteer();
        }
        if (in.getMouseButtonDown(0)) OnDown(in.mousePosition());
        if (in.getMouseButton(0)) OnDrag(in.mousePosition());
        else if (in.getMouseButtonUp(0)) {
            angle1 = angle2;
            isMouseUp = true;
        }
        // A key let go springs the wheel back like a lifted finger.
        if (in.getAxisRaw("Horizontal") == 0 && !in.getMouseButton(0)) isMouseUp = true;
    }

    if (isMouseUp) {
        const float step = MyUtils::getX(14);
        if (total > 0) {
            total -= step;
            // Stops an overshoot at the centre before steer is written. With a step of 14, a total
            // of 30 goes to 16, then 2, then -12, which becomes 0.
            if (total < 0) {
                total = 0;
                isMouseUp = false;
            }
            writeSteer();
        } else if (total < 0) {
            total += step;
            if (total > 0) {
                total = 0;
                isMouseUp = false;
            }
            writeSteer();
        }
    }
}

void Rotation::onGUI() {
    // Keyboard steps in update are added without a limit, so this keeps the drawn angle within 270
    // degrees either way.
    total = std::clamp(total, -kMaxTurn, kMaxTurn);
    // A dialog that stopped the game covers the wheel; the GUI pass would draw over it.
    if (engine().timeScale() <= 0 && !isPaused) return;
    Gui& g = engine().gui();
    g.color = Color{1, 1, 1, 1};
    g.depth = 2;
    g.rotateAroundPivot(total, Vec2{stx + steeringRect.width * 0.5f, sty + steeringRect.height * 0.5f});
    g.drawTexture(steeringRect, touchRectTexture);
}
