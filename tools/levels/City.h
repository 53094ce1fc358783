#pragma once
// A level: a city grid of roads and blocks, the course through it from the
// start to the finish, obstacles on it, the trucks, the cameras and the HUD.
#include <string>
#include <vector>

#include "Json.h"

namespace lv {

struct P2 {
    double x = 0, z = 0;
};

struct Course {
    int level = 1;
    std::vector<P2> points;   // start, the corners, finish; on grid lines
    unsigned seed = 1;
    double obstacleEvery = 70;  // metres between obstacle groups on a straight
    int cubeSegment = 1;       // the straight that holds the slow-motion trigger (-1: none)
};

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
};

// The scene document {"objects": [...]} and the line a driver would take.
J levelScene(const Course& c, DriveLine& line);

std::vector<Course> courses();

}  // namespace lv
