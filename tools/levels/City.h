#pragma once
// A level: a city grid of roads and blocks, the course through it from the
// start to the finish, obstacles on it, the trucks, the cameras and the HUD.
#include <optional>
#include <string>
#include <vector>

#include "Json.h"
#include "Trailers.h"

namespace lv {

struct P2 {
    double x = 0, z = 0;
};

// The place and hour of a level, told by light and fog alone.
struct Look {
    std::string place = "Downtown";
    std::string ambient = "#8a8378", skyHorizon = "#aed6f5", skyTop = "#3f7ad9", fogColor = "#bcd7ee";
    double fogStart = 120, fogEnd = 360;
    std::string sun = "#fff3df";
    double sunIntensity = 1.1, sunPitch = 52, sunYaw = -35;
};

// How a course sets its obstacles on the straights.
enum class Obstacles {
    Beside,  // by the far kerb, clear of the driving lane: the route is never blocked
    Lanes,   // one lane blocked at a time, alternating: the driver swerves around
};

struct Course {
    int level = 1;
    std::vector<P2> points;   // start, the corners, finish; on grid lines
    unsigned seed = 1;
    double obstacleEvery = 70;  // metres between obstacle groups on a straight
    int cubeSegment = 1;       // the straight that holds the slow-motion trigger (-1: none)
    Obstacles obstacles = Obstacles::Lanes;
    bool reverseBay = false;   // the finish is a bay beside the last street, backed into
    int parkedCars = 10;       // parked cars on the side streets
    int margin = 1;            // blocks of city beyond the course on every side
    Look look;
    std::optional<TrailerSpec> trailer;  // every truck pulls this trailer (Trailers.h)
};

// The route of a course from moves of whole blocks, e.g. "N4 E2 S1": the
// truck starts 20 m along the first street and finishes at the last node.
std::vector<P2> route(const std::string& moves);

// City grid.
inline constexpr double kPitch = 64;     // road centre to road centre
inline constexpr double kRoadWidth = 12;  // two lanes
inline constexpr double kLane = 3;       // lateral offset of the right lane's centre
inline constexpr double kRoadTop = 0.05;
inline constexpr double kKerbTop = 0.2;

struct DriveLine {
    std::vector<P2> points;  // the line a careful driver takes, right lane, around obstacles
    std::vector<P2> corners;
    P2 finish;
    std::vector<P2> obstacles;  // obstacle groups in driving order
    int reverseFrom = -1;       // index of the first point driven backwards (-1: none)
};

// The scene document {"objects": [...]} and the line a driver would take.
J levelScene(const Course& c, DriveLine& line);

std::vector<Course> courses();

}  // namespace lv
