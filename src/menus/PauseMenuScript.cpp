/*
 * Casts the pointer through the HUD camera and runs the action of the button that is pressed.
 * Resume goes through the HUD script, the main menu loads at once, and restart shows the loading
 * object and leaves the scene load to the wait() routine.
 */
#include "menus/PauseMenuScript.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "level/HudCameraScript.h"
#include "menus/PointerHit.h"

using namespace eng;

void PauseMenuScript::reflect(Reflector& r) {
    r.field("HudCamera", HudCamera);
    r.field("hudScript", hudScript);
    r.field("Loading", Loading);
    r.field("mainMenuButton", mainMenuButton);
    r.field("restartButton", restartButton);
    r.field("resumeButton", resumeButton);
}

void PauseMenuScript::start() {
    Camera* cam = HudCamera.get();
    // Replaces any value set through reflect(): the script is looked up on the HUD camera's own
    // object, and is empty without a camera.
    hudScript = Ref<HudCameraScript>(cam ? cam->gameObject()->getComponent<HudCameraScript>() : nullptr);
}

void PauseMenuScript::update() {
    // Frames keep running while the time scale is 0.
    if (menus::castPointer(engine(), HudCamera.get(), hit) && engine().input().primaryDown()) buttonFunctions(hit);
}

void PauseMenuScript::buttonFunctions(const RaycastHit& mhit) {
    const GameObject* obj = mhit.gameObject;
    // An unset button reference is null as well, so a null object would match it below.
    if (!obj) return;
    if (obj == mainMenuButton.get()) {
        engine().setTimeScale(1);
        engine().loadScene(game::scene::MainMenu);
    }
    if (obj == restartButton.get()) {
        engine().setTimeScale(1);
        if (GameObject* l = Loading.get()) l->setActive(true);
        startRoutine("wait", wait());
    }
    if (obj == resumeButton.get()) {
        engine().setTimeScale(1);
        if (HudCameraScript* hud = hudScript.get()) hud->resumeFunction();
    }
}

// Gives the loading object its time on screen, then reloads the scene of the level stored in the
// preferences.
Routine PauseMenuScript::wait() {
    co_await WaitSeconds{kRestartDelay};
    engine().loadScene(game::scene::levelSceneName(engine().prefs().getInt(game::pref::Level)));
    stopRoutines("wait");
}
