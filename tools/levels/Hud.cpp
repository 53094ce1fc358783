// The level HUD: an orthographic camera of its own that sees only the HUD
// layer, 100 sprite pixels to a world unit, laid out for 1280 x 720.
// Sprites sort below zero so that texts (order 0) always draw over them.
#include "Hud.h"

#include "PhysicsJson.h"

namespace lv {

namespace {

constexpr int kLayer = 5;
constexpr double kDepth = 5;  // HUD plane in front of the HUD camera

void layer(J& o) {
    o["layer"] = kLayer;
    if (o.contains("children"))
        for (auto& c : o["children"]) layer(c);
}

J sprite(const std::string& name, const std::string& path, V3 pos, double scale = 1, int order = 0,
         const std::string& tint = "") {
    J o = object(name, pos, {}, {scale, scale, 1});
    J s{{"type", "SpriteRenderer"}, {"sprite", path}};
    if (order) s["sortingOrder"] = order;
    if (!tint.empty()) s["color"] = tint;
    addComp(o, s);
    return o;
}

// A sprite button: a trigger box the size of the sprite for the HUD's rays.
J button(const std::string& name, const std::string& id, const std::string& path, V3 pos, double w, double h,
         double scale = 1) {
    J o = sprite(name, path, pos, scale, -2);
    o["id"] = id;
    J box{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", J::array({w, h, 0.2})}};
    addComp(o, box);
    return o;
}

// TextMesh anchors: 3 middle left, 4 middle centre, 5 middle right.
J text(const std::string& name, const std::string& id, const std::string& s, V3 pos, int size, int anchor,
       const std::string& colour = "#ffffff", double scale = 1) {
    J o = object(name, pos, {}, {scale, scale, 1});
    if (!id.empty()) o["id"] = id;
    addComp(o, J{{"type", "TextMesh"}, {"text", s}, {"fontSize", size}, {"characterSize", 0.1 / scale},
                 {"anchor", anchor}, {"color", colour}, {"bold", true}});
    return o;
}

}  // namespace

J hud(int level) {
    J cam = object("Hud Camera", {0, -60, 0});
    cam["tag"] = "Hud Camera";
    cam["id"] = "hudCamera";
    addComp(cam, J{{"type", "Camera"}, {"orthographic", true}, {"orthographicSize", 3.6}, {"nearClip", 0.1},
                   {"farClip", 20}, {"depth", 1}, {"clearFlags", 2}, {"cullingMask", 1 << kLayer}});

    J root = object("HUD", {0, 0, kDepth});
    root["id"] = "hudObj";

    // Dark panels under the texts keep them readable over a bright city.
    auto panel = [&](const std::string& name, V3 c, double w, double h) {
        J p = sprite(name, "2D/UI/white", c, 1, -4, "#1d2430b0");
        p["scale"] = arr({w / 0.04, h / 0.04, 1});
        addChild(root, p);
    };
    panel("Top Panel", {0.65, 2.9, 0.05}, 8.0, 1.3);
    panel("Lives Panel", {-5.55, 3.1, 0.05}, 1.75, 0.8);

    // Top centre: time bar and clock, the objective under it.
    addChild(root, sprite("Time Bar Back", "2D/UI/timebar_bg", {0, 3.15, 0.02}, 1, -3));
    J bar = object("Time Bar", {-2.5, 3.15, 0});
    bar["id"] = "timeBar";
    addChild(bar, sprite("Fill", "2D/UI/timebar_fill", {2.5, 0, 0}, 1, -2));
    addChild(root, bar);
    addChild(root, sprite("Clock Icon", "2D/UI/clock", {2.95, 3.15, 0}, 0.45, -2));
    addChild(root, text("Time", "timeText", " 300", {3.25, 3.13, 0}, 40, 3));
    addChild(root, text("Objective Label", "", "REACH THE FINISH IN", {-0.15, 2.62, 0}, 24, 5, "#f2b233"));
    addChild(root, text("Objective", "objectiveText", " 300 s", {-0.05, 2.62, 0}, 24, 3));

    // Top left: lives. The counter pulses from its resting scale of 0.1.
    addChild(root, sprite("Life Icon", "2D/UI/life", {-6.0, 3.1, 0}, 0.55, -2));
    addChild(root, text("Lives", "lifesNumber", " x 1", {-5.6, 3.08, 0}, 40, 3, "#ffffff", 0.1));
    {
        J mirror = sprite("Mirror", "2D/UI/white", {-5.55, 2.45, 0}, 1, -2, "#e04848e0");
        mirror["id"] = "mirror";
        mirror["active"] = false;
        mirror["scale"] = arr({32, 12, 1});
        J label = text("Hit", "", "HIT!", {0, 0, -0.01}, 28, 4, "#ffffff");
        label["scale"] = arr({1.0 / 32, 1.0 / 12, 1});
        label["components"][0]["characterSize"] = 0.1;
        addChild(mirror, label);
        addChild(root, mirror);
    }

    // The level banner slides in from the left, then goes away.
    {
        J strip = sprite("Level Strip", "2D/LevelSelection/Levels Text/l" + std::to_string(level), {-12, 1.75, 0}, 1, -1);
        strip["id"] = "levelStrip";
        addChild(root, strip);
    }

    // Driving controls, hidden by the truck while "selection" is 0.
    J hudControls = object("HUD Controls");
    hudControls["id"] = "hudControls";
    J controls = object("Controls");
    controls["id"] = "controls";
    addChild(controls, button("Race Button", "raceButton", "2D/GamePlay/Race", {5.55, -2.25, 0}, 1.52, 2.4, 0.9));
    addChild(controls, button("Break Button", "breakButton", "2D/GamePlay/Break", {3.75, -2.45, 0}, 1.92, 2.08, 0.8));
    addChild(controls, button("Gear Button", "gearButton", "2D/GamePlay/Gear2", {5.55, 0.2, 0}, 1.76, 1.76, 0.7));
    addChild(controls, button("Start Button", "startButton", "2D/GamePlay/EngineOff", {4.1, 0.2, 0}, 1.76, 1.76, 0.6));
    addChild(controls, button("Horn Button", "hornButton", "2D/UI/horn", {-5.6, -0.5, 0}, 1.6, 1.6, 0.55));
    addChild(controls, button("Light Button", "lightButton", "2D/UI/light_off", {-5.6, 0.55, 0}, 1.6, 1.6, 0.55));
    addChild(hudControls, controls);
    addChild(hudControls, button("Pause Button", "pauseButton", "2D/UI/pause", {5.95, 3.1, 0}, 1.6, 1.6, 0.55));
    addChild(hudControls, button("Camera Button", "cameraButton", "2D/UI/camera", {5.0, 3.1, 0}, 1.6, 1.6, 0.55));
    addChild(root, hudControls);
    {
        J help = text("Start Hint", "startButtonHelp", "PRESS START", {4.1, 1.05, 0}, 22, 4, "#f2b233");
        addChild(root, help);
    }

    // Skip the intro flight.
    {
        J skip = button("Skip Button", "skipBtn", "2D/UI/button_dark", {0, -2.9, 0}, 3.2, 1.12, 0.7);
        J label = text("Label", "", "SKIP INTRO", {0, 0, -0.01}, 30, 4, "#ffffff");
        label["scale"] = arr({1 / 0.7, 1 / 0.7, 1});
        addChild(skip, label);
        addChild(root, skip);
    }

    // Help view of level 1, shown once when driving begins.
    {
        J help = sprite("Help View", "2D/UI/dialog_panel", {0, 0, -0.1}, 1, -1);
        help["id"] = "helpView";
        help["active"] = false;
        addComp(help, J{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", J::array({7.2, 4.4, 0.2})}});
        J t1 = text("Title", "", "HOW TO DRIVE", {0, 1.55, -0.01}, 36, 4, "#f2b233");
        J t2 = text("Line 1", "", "Steer with the wheel, GAS to drive, BRAKE to stop.", {0, 0.4, -0.01}, 22, 4);
        J t3 = text("Line 2", "", "Reach the chequered finish before the clock runs out.", {0, -0.3, -0.01}, 22, 4);
        J t4 = text("Line 3", "", "Tap to start.", {0, -1.3, -0.01}, 22, 4, "#3fbf5f");
        addChild(help, t1);
        addChild(help, t2);
        addChild(help, t3);
        addChild(help, t4);
        addChild(root, help);
    }
    addChild(cam, root);
    layer(cam);

    J script{{"type", "HudCameraScript"},
             {"Truck1", "truck1"},
             {"Truck2", "truck2"},
             {"Truck3", "truck3"},
             {"Truck4", "truck4"},
             {"Truck5", "truck5"},
             {"Truck6", "truck6"},
             {"OutSideCamera", "outsideCamera"},
             {"OutSideCamera1", "outsideCamera1"},
             {"timeBar", "timeBar"},
             {"timeText", "timeText"},
             {"lifesNumber", "lifesNumber"},
             {"objectiveText", "objectiveText"},
             {"levelStrip", "levelStrip"},
             {"startButton", "startButton"},
             {"startButtonHelp", "startButtonHelp"},
             {"busStartClip", "Sounds/engine_start"},
             {"crashSoundClip", "Sounds/crash"},
             {"Mirror", "mirror"},
             {"HudCamera", "hudCamera"},
             {"raceButton", "raceButton"},
             {"breakButton", "breakButton"},
             {"gearButton", "gearButton"},
             {"pauseButton", "pauseButton"},
             {"cameraButton", "cameraButton"},
             {"lightButton", "lightButton"},
             {"hornButton", "hornButton"},
             {"helpView", "helpView"},
             {"controls", "controls"},
             {"hudControls", "hudControls"},
             {"hudObj", "hudObj"},
             {"skipBtn", "skipBtn"},
             {"hornClip", "Sounds/horn"},
             {"lightSoundClip", "Sounds/light_switch"}};
    addComp(cam, script);
    return cam;
}

}  // namespace lv
