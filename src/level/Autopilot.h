#pragma once
// The autopilot: drives the active truck of a level scene along the level's
// driving line with the controls a player has (the keys, or in phone mode
// fingers on the HUD), slowing for turns, waiting for traffic ahead and
// reversing into a parking bay where the course ends in one. The hauler binary runs it with --autopilot (a demo to watch); the
// tests drive every course with it.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng { class Engine; class GameObject; }
class HudCameraScript;
class Rotation;

namespace hauler {

// The line a careful driver takes through a course, written by the level
// generator next to the scenes ("levels/LevelN.line.json" in the asset root).
struct DrivingLine {
    std::vector<eng::Vec2> points;     // x, z on the ground, in driving order
    std::vector<eng::Vec2> obstacles;  // obstacle groups, in the order the course meets them
    eng::Vec2 finish{0};
    int reverseFrom = -1;  // points from this index on are driven backwards (-1: none)
};

// Reads a line file; false with a message naming the file and field.
bool readDrivingLine(const std::string& path, DrivingLine& out, std::string& error);
// The asset-relative path of a level's line ("levels/Level7.line.json").
std::string drivingLinePath(int level);

// What the on-screen wheel adds for a finger dragged about its centre from
// angle `from` to angle `to` (degrees; the wheel's own rule).
float wheelDragTurn(float from, float to);

class Autopilot {
public:
    explicit Autopilot(eng::Engine& e) : e_(e) {}

    // Runs before every frame: loads the line when a level scene came in,
    // then sets the keys for this frame.
    void beforeFrame();

    // Drive this line instead of the level's (tests aim at an obstacle).
    void useLine(DrivingLine line);
    // Called with every key change, in the frame it happens (frame numbers
    // are the engine's next frame).
    std::function<void(long long frame, const char* key, bool down)> onKey;

    const DrivingLine& line() const { return line_; }
    bool hasLine() const { return !line_.points.empty(); }

private:
    enum Key { Up, Down, Left, Right, Brake, KeyCount };
    void set(Key k, bool down);
    void releaseAll();
    void drive();
    // Touch mode: the wanted keys become fingers on the HUD's gear, pedals and wheel.
    void touchHands();
    void finger(int id, int phase, eng::Vec2 pos);
    void liftFingers();
    float turnAhead(size_t from, float metres) const;

    eng::Engine& e_;
    DrivingLine line_;
    std::string scene_;
    bool fixedLine_ = false;
    size_t index_ = 0;
    bool held_[KeyCount] = {};
    const void* truck_ = nullptr;  // the truck the load check below was made for
    bool looseCargo_ = false;      // it carries loose cargo: gentler in turns, softer on the brake
    float steerDeg_ = 0;           // the steer the line asks for, degrees
    float stopped_ = 0;  // seconds at a standstill while driving
    float backOff_ = 0;  // seconds left of backing away after getting stuck

    // Touch mode: finger 0 taps, finger 1 holds a pedal, finger 2 turns the wheel.
    enum class Pedal { None, Gas, Brake };
    bool touch_ = false;
    HudCameraScript* hud_ = nullptr;  // found once per scene
    Rotation* wheel_ = nullptr;
    Pedal pedal_ = Pedal::None;
    bool wheelDown_ = false, regrip_ = false;
    float wheelAngle_ = 90;  // where the wheel finger sits about the wheel's centre, degrees
    long long pedalSince_ = 0, tapAt_ = -1;
    eng::Vec2 tapPos_{0};
    eng::Vec2 pedalPos_{0};
};

}  // namespace hauler
