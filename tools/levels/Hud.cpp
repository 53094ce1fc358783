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
         double scale = 1, int order = -2) {
    J o = sprite(name, path, pos, scale, order);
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

// Keeps an object at a screen edge of the HUD camera (0 left, 1 right) plus an offset.
// A resource passes no camera: the HUD points it at its own when it creates it.
void anchor(J& o, double viewportX, double offsetX, const char* cam = "hudCamera") {
    J a{{"type", "ScreenAnchor"}, {"viewportX", viewportX}, {"offsetX", offsetX}};
    if (cam) a["camera"] = cam;
    addComp(o, a);
}

// The pressed look of a round HUD button (the generator makes a "_pressed" twin of each).
void pressLook(J& o, const std::string& path) {
    addComp(o, J{{"type", "HudBtnScript"}, {"hudCamera", "hudCamera"}, {"normalBtnSprite", path},
                 {"pressBtnSprite", path + "_pressed"}});
}

J binding(const std::string& target, const std::string& message) {
    return J{{"target", target}, {"message", message}};
}

// A button that calls a named operation when released over it.
void clickTo(J& o, const std::string& path, const std::string& target, const std::string& message,
             const char* cam = "hudCamera") {
    J b{{"type", "MenuButton"}, {"pressedSprite", path + "_pressed"}, {"onClick", J::array({binding(target, message)})}};
    if (cam) b["camera"] = cam;
    addComp(o, b);
}

// A dark veil over the whole screen that also catches every ray behind it.
// Dialogs draw at sorting order 0, nearer than the HUD, so that distance
// alone puts the veil over every HUD sprite and text and the dialog over it.
constexpr double kVeilW = 30, kVeilH = 10;
J veil(const std::string& name, double z, bool catchesRays = true) {
    J v = sprite(name, "2D/UI/white", {0, 0, z}, 1, 0, "#0b0f16b8");
    v["scale"] = arr({kVeilW / 0.04, kVeilH / 0.04, 1});
    if (catchesRays) addComp(v, J{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", J::array({0.04, 0.04, 0.2})}});
    return v;
}

J label(const std::string& s, V3 pos, int size, const std::string& colour = "#ffffff") {
    return text("Label", "", s, pos, size, 4, colour);
}

// The pause menu: resume, restart, main menu; a loading overlay for the restart.
J pauseMenu() {
    J menu = object("Pause Menu", {0, 0, kDepth - 1.0});
    menu["id"] = "pauseMenu";
    menu["active"] = false;
    addChild(menu, veil("Veil", 0.3));
    J panel = sprite("Panel", "2D/UI/dialog_panel", {0, 0, 0.2}, 1, 0);
    addChild(menu, panel);
    addChild(menu, label("PAUSED", {0, 1.45, 0}, 40, "#f2b233"));
    struct B { const char* name; const char* id; const char* path; const char* text; double x; };
    const B buttons[] = {{"Resume Button", "resumeButton", "2D/UI/play", "RESUME", -2.1},
                         {"Restart Button", "restartButton", "2D/UI/restart", "RESTART", 0},
                         {"Main Menu Button", "mainMenuButton", "2D/UI/home", "MENU", 2.1}};
    for (const B& b : buttons) {
        J btn = button(b.name, b.id, b.path, {b.x, 0.05, 0}, 1.6, 1.6, 0.9, 0);
        pressLook(btn, b.path);
        addChild(menu, btn);
        addChild(menu, label(b.text, {b.x, -1.1, 0}, 26));
    }
    J loading = sprite("Loading", "2D/UI/loading", {0, 0, -0.2}, 1, 0);
    loading["id"] = "loading";
    loading["active"] = false;
    addChild(menu, loading);
    addComp(menu, J{{"type", "PauseMenuScript"},
                    {"HudCamera", "hudCamera"},
                    {"Loading", "loading"},
                    {"mainMenuButton", "mainMenuButton"},
                    {"restartButton", "restartButton"},
                    {"resumeButton", "resumeButton"}});
    addComp(menu, J{{"type", "OverlayFit"}});
    return menu;
}

// A question in a panel over a veil, with yes and no buttons calling `yes`
// and `no` on `target`; the panel (id `panelId`) holds the texts and buttons.
J yesNoDialog(const std::string& name, const std::string& panelId, const std::string& title,
              const std::string& line, const std::string& target, const std::string& yesMsg,
              const std::string& noMsg, const char* cam) {
    J dlg = object(name);
    dlg["active"] = false;
    addChild(dlg, veil("Veil", 0.3));
    J panel = sprite(name + " Panel", "2D/UI/dialog_panel", {0, 0, 0.2}, 1, 0);
    panel["id"] = panelId;
    addChild(panel, label(title, {0, 1.45, -0.2}, 36, "#f2b233"));
    addChild(panel, label(line, {0, 0.55, -0.2}, 24));
    J yes = button("Yes Button", panelId + "Yes", "2D/UI/yes", {-1.5, -0.9, -0.2}, 2.56, 1.12, 0.8, 0);
    clickTo(yes, "2D/UI/yes", target, yesMsg, cam);
    J no = button("No Button", panelId + "No", "2D/UI/no", {1.5, -0.9, -0.2}, 2.56, 1.12, 0.8, 0);
    clickTo(no, "2D/UI/no", target, noMsg, cam);
    addChild(panel, yes);
    addChild(panel, no);
    addChild(dlg, panel);
    addComp(dlg, J{{"type", "OverlayFit"}});
    return dlg;
}

// The continue dialog: back to the last respawn point, or give up the run.
J continueDialog() {
    J dlg = yesNoDialog("Continue Dialog", "continuePanel", "TRUCK IN TROUBLE", "Carry on from the last checkpoint?",
                        "hudCamera", "YesButton", "NoButton", "hudCamera");
    dlg["position"] = arr({0, 0, kDepth - 0.8});
    return dlg;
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

    // Top centre: time bar and clock, the objective under it; narrower screens shrink it.
    // Pivot at the top so a narrower screen shrinks it towards the top edge.
    J top = object("Top", {0, 2.9, 0});
    addComp(top, J{{"type", "OverlayFit"}});
    {
        J p = sprite("Top Panel", "2D/UI/white", {0.5, 0, 0.05}, 1, -4, "#1d2430b0");
        p["scale"] = arr({7.6 / 0.04, 1.3 / 0.04, 1});
        addChild(top, p);
    }
    addChild(top, sprite("Time Bar Back", "2D/UI/timebar_bg", {0, 0.25, 0.02}, 1, -3));
    J bar = object("Time Bar", {-2.5, 0.25, 0});
    bar["id"] = "timeBar";
    addChild(bar, sprite("Fill", "2D/UI/timebar_fill", {2.5, 0, 0}, 1, -2));
    addChild(top, bar);
    addChild(top, sprite("Clock Icon", "2D/UI/clock", {2.95, 0.25, 0}, 0.45, -2));
    addChild(top, text("Time", "timeText", " 300", {3.25, 0.23, 0}, 40, 3));
    addChild(top, text("Objective Label", "", "REACH THE FINISH IN", {-0.15, -0.28, 0}, 24, 5, "#f2b233"));
    addChild(top, text("Objective", "objectiveText", " 300 s", {-0.05, -0.28, 0}, 24, 3));
    addChild(root, top);

    // Top left: lives. The counter pulses from its resting scale of 0.1.
    {
        J lives = object("Lives", {0, 0, 0});
        anchor(lives, 0, 0);
        J p = sprite("Lives Panel", "2D/UI/white", {0.85, 3.1, 0.05}, 1, -4, "#1d2430b0");
        p["scale"] = arr({1.75 / 0.04, 0.8 / 0.04, 1});
        addChild(lives, p);
        addChild(lives, sprite("Life Icon", "2D/UI/life", {0.4, 3.1, 0}, 0.55, -2));
        addChild(lives, text("Lives", "lifesNumber", " x 1", {0.8, 3.08, 0}, 40, 3, "#ffffff", 0.1));
        J mirror = sprite("Mirror", "2D/UI/white", {0.85, 2.45, 0}, 1, -2, "#e04848e0");
        mirror["id"] = "mirror";
        mirror["active"] = false;
        mirror["scale"] = arr({32, 12, 1});
        J hitText = text("Hit", "", "HIT!", {0, 0, -0.01}, 28, 4, "#ffffff");
        hitText["scale"] = arr({1.0 / 32, 1.0 / 12, 1});
        hitText["components"][0]["characterSize"] = 0.1;
        addChild(mirror, hitText);
        addChild(lives, mirror);
        addChild(root, lives);
    }

    // The level banner slides in from the left, then goes away.
    {
        J strip = sprite("Level Strip", "2D/LevelSelection/Levels Text/l" + std::to_string(level), {-12, 1.75, 0}, 1, -1);
        strip["id"] = "levelStrip";
        addChild(root, strip);
    }

    // Driving controls, hidden by the truck while "selection" is 0. Left and
    // right groups keep to their screen edges; the wheel draws itself at the
    // lower left on the GUI pass, so the left buttons sit above it.
    J hudControls = object("HUD Controls");
    hudControls["id"] = "hudControls";
    J controls = object("Controls");
    controls["id"] = "controls";
    J right = object("Right Controls");
    anchor(right, 1, 0);
    addChild(right, button("Race Button", "raceButton", "2D/GamePlay/Race", {-0.85, -2.25, 0}, 1.52, 2.4, 0.9));
    addChild(right, button("Break Button", "breakButton", "2D/GamePlay/Break", {-2.65, -2.45, 0}, 1.92, 2.08, 0.8));
    addChild(right, button("Gear Button", "gearButton", "2D/GamePlay/Gear2", {-0.85, 0.2, 0}, 1.76, 1.76, 0.7));
    addChild(right, button("Start Button", "startButton", "2D/GamePlay/EngineOff", {-2.3, 0.2, 0}, 1.76, 1.76, 0.6));
    addChild(controls, right);
    J left = object("Left Controls");
    anchor(left, 0, 0);
    {
        J horn = button("Horn Button", "hornButton", "2D/UI/horn", {0.7, 0.75, 0}, 1.6, 1.6, 0.55);
        pressLook(horn, "2D/UI/horn");
        J light = button("Light Button", "lightButton", "2D/UI/light_off", {0.7, 1.75, 0}, 1.6, 1.6, 0.55);
        pressLook(light, "2D/UI/light_off");
        addChild(left, horn);
        addChild(left, light);
    }
    addChild(controls, left);
    {
        J wheel = object("Steering Wheel");
        addComp(wheel, J{{"type", "Rotation"},
                         {"Truck", "truck1"},
                         {"Truck1", "truck1"},
                         {"Truck2", "truck2"},
                         {"Truck3", "truck3"},
                         {"Truck4", "truck4"},
                         {"Truck5", "truck5"},
                         {"Truck6", "truck6"},
                         {"touchRectTexture", "2D/UI/steering_wheel"}});
        addChild(controls, wheel);
    }
    addChild(hudControls, controls);
    J corner = object("Corner Buttons");
    anchor(corner, 1, 0);
    {
        J pause = button("Pause Button", "pauseButton", "2D/UI/pause", {-0.5, 3.1, 0}, 1.6, 1.6, 0.55);
        pressLook(pause, "2D/UI/pause");
        J camBtn = button("Camera Button", "cameraButton", "2D/UI/camera", {-0.5, 2.1, 0}, 1.6, 1.6, 0.55);
        pressLook(camBtn, "2D/UI/camera");
        addChild(corner, pause);
        addChild(corner, camBtn);
        J help = text("Start Hint", "startButtonHelp", "PRESS START", {-2.3, 1.05, 0}, 22, 4, "#f2b233");
        addChild(corner, help);
    }
    addChild(hudControls, corner);
    addChild(root, hudControls);

    // Skip the intro flight.
    {
        J skip = button("Skip Button", "skipBtn", "2D/UI/button_dark", {0, -2.9, 0}, 3.2, 1.12, 0.7);
        clickTo(skip, "2D/UI/button_dark", "hudCamera", "SkipBtn");
        J skipLabel = text("Label", "", "SKIP INTRO", {0, 0, -0.01}, 30, 4, "#ffffff");
        skipLabel["scale"] = arr({1 / 0.7, 1 / 0.7, 1});
        addChild(skip, skipLabel);
        addChild(root, skip);
    }

    // Help view of level 1, shown once when driving begins; a tap anywhere closes it.
    {
        J help = object("Help View", {0, 0, -0.1});
        help["id"] = "helpView";
        help["active"] = false;
        // The view itself takes the tap that closes it, anywhere on the screen.
        addChild(help, veil("Veil", 0.08, false));
        addComp(help, J{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", J::array({kVeilW, kVeilH, 0.2})}});
        addChild(help, sprite("Panel", "2D/UI/dialog_panel", {0, 0, 0.05}, 1, 0));
        addComp(help, J{{"type", "OverlayFit"}});
        addChild(help, text("Title", "", "HOW TO DRIVE", {0, 1.55, -0.01}, 36, 4, "#f2b233"));
        auto lines = [&](const std::string& name, const std::string& id, const std::string& l1, const std::string& l2,
                         const std::string& close) {
            J g = object(name);
            g["id"] = id;
            g["active"] = false;
            addChild(g, text("Line 1", "", l1, {0, 0.6, -0.01}, 22, 4));
            addChild(g, text("Line 2", "", l2, {0, 0.0, -0.01}, 22, 4));
            addChild(g, text("Line 3", "", "Reach the chequered finish before the clock runs out.", {0, -0.6, -0.01}, 22, 4));
            addChild(g, text("Line 4", "", close, {0, -1.4, -0.01}, 22, 4, "#3fbf5f"));
            addChild(help, g);
        };
        lines("Phone Help", "phoneHelp", "Turn the wheel with a finger; tap the gear to F.",
              "Hold GAS to drive, BRAKE to stop.", "Tap to start.");
        lines("Desktop Help", "desktopHelp", "Arrow keys or W A S D steer and drive.",
              "Space brakes, H sounds the horn, Escape pauses.", "Click to start.");
        addChild(root, help);
    }
    addChild(cam, root);
    addChild(cam, continueDialog());
    addChild(cam, pauseMenu());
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
             {"pauseMenu", "pauseMenu"},
             {"panel", "continuePanel"},
             {"desktopHelp", "desktopHelp"},
             {"phoneHelp", "phoneHelp"},
             {"hornClip", "Sounds/horn"},
             {"lightSoundClip", "Sounds/light_switch"}};
    addComp(cam, script);
    addComp(cam, J{{"type", "ContinueOffer"}, {"hud", "hudCamera"}});
    return cam;
}

// The skip offer the HUD creates 7 s into a level, in front of its camera:
// a button at the right edge and its confirmation dialog.
J skipLevelGamePlay() {
    J root = object("Skip Level GamePlay");
    root["id"] = "skip";
    J btn = button("Skip Level Button", "skipLevelButton", "2D/UI/skip", {-2.3, 1.95, 0}, 1.6, 1.6, 0.55);
    anchor(btn, 1, -2.3, nullptr);
    clickTo(btn, "2D/UI/skip", "skip", "skipLevelButton", nullptr);
    J cap = text("Label", "", "SKIP LEVEL", {0, -1.05, -0.01}, 20, 4, "#f2b233");
    cap["scale"] = arr({1 / 0.55, 1 / 0.55, 1});
    addChild(btn, cap);
    addChild(root, btn);

    J dlg = yesNoDialog("Skip Level Dialog", "skipPanel", "SKIP THIS LEVEL?",
                        "The next level opens; this one earns nothing.", "skip", "skipLevelDialogYesButton",
                        "skipLevelDialogNoButton", nullptr);
    // Nearer than the button and its caption, so the veil covers them.
    dlg["position"] = arr({0, 0, -0.5});
    dlg["id"] = "skipDialog";
    addChild(root, dlg);
    addComp(root, J{{"type", "SkipLevelController"}, {"skipLevelDialog", "skipDialog"}});
    layer(root);
    return J{{"object", root}};
}

}  // namespace lv
