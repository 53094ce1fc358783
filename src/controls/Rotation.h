#pragma once
// The on-screen steering wheel at the lower left: drawn on the GUI pass,
// turned by a finger about its centre (or, on the desktop, by the keyboard's
// horizontal axis and the mouse), springing back to the centre once let go.
// Its turn in degrees divided by the truck's divider is the truck's steer.
#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

class DriveScript;

class Rotation : public eng::Behaviour {
    HAULER_COMPONENT(Rotation)
public:
    eng::Ref<eng::GameObject> Truck;
    eng::Ref<eng::GameObject> Truck1, Truck2, Truck3, Truck4, Truck5, Truck6;
    std::shared_ptr<eng::Texture> touchRectTexture;
    eng::Ref<DriveScript> driveScript;
    float stx = 0, sty = 0;
    eng::Rect steeringRect{0, 0, 0, 0};
    eng::Rect steeringRect2{0, 0, 0, 0};
    eng::Vec2 p1{0};
    float angle1 = 0, angle2 = 0;
    float total = 0;
    bool isMouseUp = false;
    bool isPaused = false;
    int Platform = 0;
    int steeringTouchPoint = 0;

    Rotation();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onGUI() override;

    void Pause(bool val) { isPaused = val; }
    bool isInBounds(eng::Vec2 position) const;
    void OnDown(eng::Vec2 touch);
    void OnDrag(eng::Vec2 touch);
    void OnUp();
    static float GetAngleOfLineBetweenTwoPoints(eng::Vec2 a, eng::Vec2 b);

    static constexpr float kMaxTurn = 270;
    // The wheel's place and size on a screen of w x h pixels (GUI coordinates).
    static eng::Rect wheelRect(float w, float h);

private:
    void layout();
    void writeSteer();
    eng::Vec2 centre() const;  // pointer coordinates
    int laidW_ = -1, laidH_ = -1;
};
