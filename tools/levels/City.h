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

// The level world around a course: traffic, turning cars, road works,
// checkpoints and the navigation arrow. Every course carries one; the
// generator lays it out on the course's city (World.h).
struct WorldSpec {
    int trafficCars = 8;        // cars looping around blocks (at most what the free blocks hold)
    int carsPerLoop = 3;        // most cars on one block's loop, spread along it
    bool everyStreet = false;   // loops round every block clear of the course's streets, crossings
                                // the course passes included (free mode); else only blocks the
                                // course does not touch at all
    double trafficSpeed = 5;    // m/s
    int turningCars = 2;        // cars that turn right at a crossing off the course and leave town eastward
    double turningSpeed = 6;    // m/s
    int roadWorks = 0;          // loops closed by road works, their cars queued behind it
    int checkpoints = -1;       // one after the start and after every corner; n >= 0 keeps the first n
    bool arrow = true;          // navigation arrow over the truck, its route along the course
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
    WorldSpec world;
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
