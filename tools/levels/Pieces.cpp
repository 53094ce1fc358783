// Street furniture, obstacles and the course markers. Obstacles carry the
// tag "Hardle" on the object that the truck's contact reports: the body's
// object for the movable ones, the collider's own object for the fixed ones.
#include "Pieces.h"

#include "City.h"
#include "PhysicsJson.h"

namespace lv {

namespace {

// Wraps a finished root node in the document form that levelPieces() returns for each template.
J tpl(J root) { return J{{"object", std::move(root)}}; }

J cone() {
    J o = object("Cone");
    o["tag"] = "Hardle";
    addComp(o, rigidbody(6, 0.2, 0.5, false));
    // The box has a node of its own because its scale is the collider's size; on the root that
    // scale would stretch the visible parts too. Its centre is half its height, 0.38 of 0.76, so
    // it starts at the road.
    J box = object("Collider", {0, 0.38, 0}, {}, {0.45, 0.76, 0.45});
    box["tag"] = "Hardle";
    addComp(box, boxCollider());
    addChild(o, box);
    addChild(o, part("Base", "Cube", {0, 0.03, 0}, {0.5, 0.06, 0.5}, col("#e8650f")));
    Mat stripes = tex("Textures/cone_stripes");
    addChild(o, part("Body", "Cylinder", {0, 0.4, 0}, {0.34, 0.7, 0.34}, stripes));
    addChild(o, part("Tip", "Cylinder", {0, 0.78, 0}, {0.16, 0.06, 0.16}, col("#e8650f"), {}, false));
    return o;
}

J barrier() {
    // Light enough for a truck to shove aside.
    J o = object("Barrier");
    o["tag"] = "Hardle";
    addComp(o, rigidbody(120, 0.3, 1.0, false));
    // One box stands in for both boards and the legs, which carry no colliders themselves.
    J box = object("Collider", {0, 0.6, 0}, {}, {3.0, 1.1, 0.4});
    box["tag"] = "Hardle";
    addComp(box, boxCollider());
    addChild(o, box);
    addChild(o, part("Board", "Cube", {0, 0.85, 0}, {3.0, 0.45, 0.12}, tex("Textures/barrier_stripes", 1, 1)));
    addChild(o, part("Board Low", "Cube", {0, 0.4, 0}, {3.0, 0.3, 0.1}, tex("Textures/barrier_stripes", 1, 1)));
    // Mirrors the supports about the middle, at x = -1.3 and 1.3. Each centre is half the part's
    // height, 0.55 of 1.1 and 0.04 of 0.08, so both stand on the road.
    for (int s : {-1, 1}) {
        addChild(o, part(s < 0 ? "Leg L" : "Leg R", "Cube", {s * 1.3, 0.55, 0}, {0.1, 1.1, 0.1}, col("#dddddd")));
        addChild(o, part(s < 0 ? "Foot L" : "Foot R", "Cube", {s * 1.3, 0.04, 0}, {0.2, 0.08, 0.8}, col("#333333")));
    }
    addChild(o, part("Lamp", "Cube", {1.3, 1.16, 0}, {0.14, 0.14, 0.14}, glow("#ffb000"), {}, false));
    return o;
}

J concrete() {
    // Fixed: the truck stops dead against it.
    J o = object("Concrete Block", {}, {}, {1, 1, 1});
    o["tag"] = "Hardle";
    J body = object("Block", {0, 0.45, 0}, {}, {2.2, 0.9, 0.9});
    body["tag"] = "Hardle";
    addMesh(body, "Cube", col("#a9a9a3"));
    // There is no rigidbody in this piece, which is what keeps it fixed. The collider takes its
    // size from the scale of the visible block.
    addComp(body, boxCollider());
    addChild(o, body);
    // Two centimetres wider and deeper than the block, so it stands 0.01 proud on each side and
    // its faces do not flicker against the block's.
    addChild(o, part("Stripe", "Cube", {0, 0.7, 0}, {2.22, 0.18, 0.92}, tex("Textures/barrier_stripes", 2, 1), {}, false));
    return o;
}

J tyres() {
    J o = object("Tyre Stack");
    o["tag"] = "Hardle";
    addComp(o, rigidbody(60, 0.3, 1.0, false));
    J box = object("Collider", {0, 0.5, 0}, {}, {0.95, 1.0, 0.95});
    box["tag"] = "Hardle";
    addComp(box, boxCollider());
    addChild(o, box);
    // Centres fall at 0.17, 0.5 and 0.83, so the middle tyre shares its centre with the collider.
    // That tyre is a shade lighter to tell the three apart.
    for (int i = 0; i < 3; ++i)
        addChild(o, part("Tyre", "Cylinder", {0, 0.17 + 0.33 * i, 0}, {0.95, 0.3, 0.95}, col(i == 1 ? "#2a2a2a" : "#151515")));
    addChild(o, part("Band", "Cylinder", {0, 0.5, 0}, {0.97, 0.08, 0.97}, col("#e04848"), {}, false));
    return o;
}

J trashCan() {
    // The truck's ground ray hits the child collider and takes the whole can away.
    J o = object("Trash Can");
    addChild(o, part("Bin", "Cylinder", {0, 0.45, 0}, {0.6, 0.9, 0.6}, col("#3f7f4a")));
    addChild(o, part("Lid", "Cylinder", {0, 0.93, 0}, {0.66, 0.06, 0.66}, col("#2d5d36"), {}, false));
    addChild(o, part("Band", "Cylinder", {0, 0.7, 0}, {0.62, 0.05, 0.62}, col("#c9c9c4"), {}, false));
    // Wider than the can, so the ray under the truck's middle finds it.
    J box = object("Collider", {0, 0.5, 0}, {}, {2.4, 1.0, 2.4});
    box["tag"] = "trashCan";
    // A trigger, so the truck drives through the can instead of being stopped by it.
    addComp(box, boxCollider(true));
    addChild(o, box);
    return o;
}

J lampPost() {
    J o = object("Lamp Post");
    J pole = part("Pole", "Cylinder", {0, 3, 0}, {0.16, 6, 0.16}, col("#3d4148"));
    // Only the pole collides, as a box of the pole's own scale. The arm and lamp hang out towards
    // local -z, so the yaw of an instance decides which side they light.
    addComp(pole, boxCollider());
    addChild(o, pole);
    addChild(o, part("Arm", "Cube", {0, 5.9, -0.6}, {0.1, 0.1, 1.3}, col("#3d4148"), {}, false));
    addChild(o, part("Head", "Cube", {0, 5.82, -1.2}, {0.35, 0.14, 0.6}, col("#3d4148"), {}, false));
    // The bulb spans 5.72 to 5.76 and the head ends at 5.75, so it sits 0.01 inside the head and
    // shows 0.03 below it.
    addChild(o, part("Bulb", "Cube", {0, 5.74, -1.2}, {0.28, 0.04, 0.5}, glow("#fff1c4"), {}, false));
    addChild(o, part("Foot", "Cylinder", {0, 0.15, 0}, {0.3, 0.3, 0.3}, col("#3d4148"), {}, false));
    return o;
}

J tree() {
    J o = object("Tree");
    J trunk = part("Trunk", "Cylinder", {0, 1.4, 0}, {0.35, 2.8, 0.35}, col("#6b4a2b"));
    // The box covers the trunk alone; the crowns have no collider and can be driven through.
    addComp(trunk, boxCollider());
    addChild(o, trunk);
    addChild(o, part("Crown", "Icosphere", {0, 3.6, 0}, {3.2, 3.0, 3.2}, col("#4f8f3a")));
    addChild(o, part("Crown Top", "Icosphere", {0.3, 4.7, -0.2}, {2.0, 1.8, 2.0}, col("#5fa344"), {}, false));
    return o;
}

// Scenery only: no part has a collider. The legs reach 0.44 and the seat starts at 0.41, so they
// overlap without a gap.
J bench() {
    J o = object("Bench");
    addChild(o, part("Seat", "Cube", {0, 0.45, 0}, {1.8, 0.08, 0.5}, col("#8a5a32")));
    addChild(o, part("Back", "Cube", {0, 0.8, -0.22}, {1.8, 0.4, 0.06}, col("#8a5a32"), {}, false));
    for (int s : {-1, 1}) addChild(o, part("Leg", "Cube", {s * 0.75, 0.22, 0}, {0.08, 0.44, 0.45}, col("#333333"), {}, false));
    return o;
}

J parkedCar() {
    J o = object("Parked Car");
    J body = part("Body", "Cube", {0, 0.6, 0}, {1.8, 0.7, 4.2}, col("#4d7ea8"));
    // This box, from 0.25 to 0.95 above the road, is the car's only collider; the cabin and wheels
    // are just for show.
    addComp(body, boxCollider());
    addChild(o, body);
    addChild(o, part("Cabin", "Cube", {0, 1.2, -0.2}, {1.6, 0.55, 2.2}, col("#1b2430")));
    // The two signs give the four corners. The turn of 90 degrees about z lays each upright
    // cylinder along the x axis, as an axle would.
    for (int sx : {-1, 1})
        for (int sz : {-1, 1})
            addChild(o, part("Wheel", "Cylinder", {sx * 0.85, 0.32, sz * 1.35}, {0.64, 0.22, 0.64}, col("#141414"), {0, 0, 90}, false));
    return o;
}

J startBox() {
    J o = object("Start Box");
    // The slab spans 0.002 to 0.022, just clear of a road at height zero, so the two surfaces do
    // not flicker. The bay lines use the same height.
    addChild(o, part("Paint", "Cube", {0, 0.012, 0}, {5.6, 0.02, 8.0}, tex("Textures/start_box"), {0, 0, 0}, false));
    return o;
}

J startMarker() {
    // Taken off the road by the truck's ground ray as it rolls over the start line.
    J o = object("Start Line", {0, 0.06, 0}, {}, {kRoadWidth, 0.1, 1.0});
    o["tag"] = "startPosition";
    // A trigger does not stop the truck. Its box is the scaled root itself, from 0.01 to 0.11
    // above the origin.
    addComp(o, boxCollider(true));
    addMesh(o, "Cube", col("#ffffff"), false);
    return o;
}

// An unseen trigger volume: it has no mesh. The box is centred on the root, so half of its height
// of 4 lies below the origin.
J respawnPoint() {
    J o = object("ReSpawnPosition", {}, {}, {kRoadWidth, 4, 2});
    addComp(o, boxCollider(true));
    return o;
}

// Built like the respawn volume, without mesh or tag, so the name "Cube" and the trigger box are
// all that the template states about it.
J slowMotion() {
    J o = object("Cube", {}, {}, {kRoadWidth, 5, 3});
    addComp(o, boxCollider(true));
    return o;
}

J finishGate() {
    // The truck bumps into the chequered board at the end of the bay.
    J o = object("Finish Gate");
    J board = object("Finish", {0, 0.75, 0}, {}, {kRoadWidth, 1.3, 0.6});
    board["tag"] = "endPosition";
    addMesh(board, "Cube", tex("Textures/checker", 6, 1));
    // Solid, not a trigger, because the truck has to make contact with it. The tag sits on this
    // same node.
    addComp(board, boxCollider());
    addChild(o, board);
    for (int s : {-1, 1}) {
        // A post's outer face lies at half the road width plus 0.85. Twice that is the road width
        // plus 1.7, the banner's width, so change these numbers together.
        J post = part(s < 0 ? "Post L" : "Post R", "Cube", {s * (kRoadWidth / 2 + 0.6), 3.2, 0}, {0.5, 6.4, 0.5}, col("#e8e8e8"));
        addComp(post, boxCollider());
        addChild(o, post);
    }
    addChild(o, part("Banner", "Cube", {0, 6.0, 0}, {kRoadWidth + 1.7, 1.1, 0.3}, tex("Textures/checker", 8, 1)));
    addChild(o, part("Banner Trim", "Cube", {0, 6.6, 0}, {kRoadWidth + 1.8, 0.12, 0.34}, col("#3fbf5f"), {}, false));
    // Bay outline on the asphalt before the board, right lane.
    const double lane = 3;
    // The lines run at x = 1.1 and 4.9, from z = -9.8 to -0.2. The lane centre is a fixed number
    // and does not follow kRoadWidth.
    for (int s : {-1, 1})
        addChild(o, part("Bay Line", "Cube", {lane + s * 1.9, 0.012, -5.0}, {0.15, 0.02, 9.6}, col("#ffffff"), {}, false));
    // Closes the outline: 3.95 is the 3.8 between the line centres plus one line width of 0.15, so
    // the corners are filled.
    addChild(o, part("Bay Line", "Cube", {lane, 0.012, -9.8}, {3.95, 0.02, 0.15}, col("#ffffff"), {}, false));
    return o;
}

J finishBay() {
    // A bay the truck backs into: the chequered board at its back end, the
    // bay open towards local -z.
    J o = object("Finish Bay");
    const double w = 3.8;
    J board = object("Finish", {0, 0.75, 0}, {}, {w, 1.3, 0.6});
    // The same tag as on the gate's board, so both finishes are marked alike.
    board["tag"] = "endPosition";
    addMesh(board, "Cube", tex("Textures/checker", 2, 1));
    addComp(board, boxCollider());
    addChild(o, board);
    // Posts stand at 2.2 either side, clear of the board's edge at 1.9. Unlike the gate's posts
    // they have no colliders, so only the board stops the truck.
    for (int s : {-1, 1}) {
        addChild(o, part(s < 0 ? "Post L" : "Post R", "Cube", {s * (w / 2 + 0.3), 1.6, 0.1}, {0.3, 3.2, 0.3}, col("#e8e8e8")));
        addChild(o, part("Bay Line", "Cube", {s * 2.0, 0.012, -5.2}, {0.15, 0.02, 10.4}, col("#ffffff"), {}, false));
    }
    addChild(o, part("Banner", "Cube", {0, 3.0, 0.1}, {w + 1.0, 0.7, 0.2}, tex("Textures/checker", 4, 1)));
    addChild(o, part("Banner Trim", "Cube", {0, 3.4, 0.1}, {w + 1.1, 0.1, 0.24}, col("#3fbf5f"), {}, false));
    // Paint across the open end, without a collider, so the truck can back over it. The width is
    // 4.0 between line centres plus 0.15.
    addChild(o, part("Bay Line", "Cube", {0, 0.012, -10.4}, {4.15, 0.02, 0.15}, col("#ffffff"), {}, false));
    return o;
}

}  // namespace

J instance(const std::string& templatePath, const std::string& name, V3 pos, double yaw) {
    J o;
    o["template"] = templatePath;
    o["name"] = name;
    // The position is written even when it is zero, unlike in object(); the yaw, in degrees about
    // the vertical axis, is left out at zero.
    o["position"] = arr(pos);
    if (yaw != 0) o["euler"] = arr({0, yaw, 0});
    return o;
}

// Builds every piece afresh on each call. The paths carry no ".json", unlike those of
// trafficPieces(), and instances refer to them by this text: the road works ask for "Level/Cone",
// so a renamed path must change there too.
std::vector<std::pair<std::string, J>> levelPieces() {
    return {
        {"Level/Cone", tpl(cone())},
        {"Level/Barrier", tpl(barrier())},
        {"Level/ConcreteBlock", tpl(concrete())},
        {"Level/Tyres", tpl(tyres())},
        {"Level/TrashCan", tpl(trashCan())},
        {"Level/LampPost", tpl(lampPost())},
        {"Level/Tree", tpl(tree())},
        {"Level/Bench", tpl(bench())},
        {"Level/ParkedCar", tpl(parkedCar())},
        {"Level/StartBox", tpl(startBox())},
        {"Level/StartMarker", tpl(startMarker())},
        {"Level/RespawnPoint", tpl(respawnPoint())},
        {"Level/SlowMotion", tpl(slowMotion())},
        {"Level/FinishGate", tpl(finishGate())},
        {"Level/FinishBay", tpl(finishBay())},
    };
}

}  // namespace lv
