/*
 * Builds a road, a HUD camera and one truck as scene text, loads it and keeps pointers to the
 * truck's parts for the tests. The preferences go in before the load so that the first frame
 * already sees them. That frame changes the selection pair, so the constructor writes both values
 * again after it.
 */
#include "vehicle/TruckRig.h"

#include <cstdio>

namespace vehicle_test {

namespace {

testing_support::HeadlessOptions options(const RigOptions& o) {
    testing_support::HeadlessOptions h;
    h.run.touch = o.touch;
    return h;
}

std::string scene(const RigOptions& o) {
    char road[512];
    // The road pivots about the point under the truck, so the truck starts over it on any slope.
    std::snprintf(road, sizeof road,
                  R"({"name": "Road Tilt", "euler": [%g, 0, 0], "children": [
                       {"name": "Road", "position": [0, -0.5, 200], "scale": [800, 1, 800],
                        "components": [{"type": "BoxCollider"}]}]})",
                  -o.slopeDegrees);
    // A startY of 0 or less means the truck's own ride height plus 3 cm: truck 2 starts at 2.67 +
    // 0.03 = 2.70.
    return std::string(R"({"objects": [)") + road + R"(,
      {"name": "Hud Camera", "tag": "Hud Camera", "components": [{"type": "HudCameraScript", "Mirror": "mirror"}],
       "children": [{"name": "Mirror", "id": "mirror", "active": false}]},
      {"template": ")" + (o.templatePath.empty() ? "Trucks/Truck" + std::to_string(o.truck) : o.templatePath) +
           R"(", "name": "Truck", "position": [0, )" +
           std::to_string(o.startY > 0 ? o.startY : rideHeight(o.truck) + 0.03f) + R"(, 0]})" + o.extra + R"(
    ]})";
}

}  // namespace

float rideHeight(int truck) {
    static const float kHeights[6] = {2.51f, 2.67f, 2.81f, 2.86f, 2.93f, 3.25f};
    // Numbers outside 1 to 6 get 3.3, a little above the tallest entry.
    return truck >= 1 && truck <= 6 ? kHeights[truck - 1] : 3.3f;
}

TruckRig::TruckRig(const RigOptions& o) : h(options(o)) {
    h->prefs().setInt("Truck", o.truck);
    h->prefs().setInt("Level", 1);
    h->prefs().setInt("selection", 1);
    h->prefs().setInt("selectionOn", 0);
    h.load(scene(o));
    truck = h->find("Truck");
    ds = truck ? truck->getComponent<DriveScript>() : nullptr;
    rb = truck ? truck->getComponent<eng::Rigidbody>() : nullptr;
    // ADD_FAILURE does not leave the constructor, so ds and rb can still be null afterwards.
    if (!ds || !rb) ADD_FAILURE() << "no truck " << o.truck;
    h.step();
    // The HUD's set-up starts the intro flight; the rig drives at once.
    h->prefs().setInt("selection", 1);
    h->prefs().setInt("selectionOn", 0);
}

}  // namespace vehicle_test
