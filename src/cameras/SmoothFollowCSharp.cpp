/*
 * Runs one of two modes each frame, chosen by the selectionOn preference. At 1 the camera circles
 * the truck in slow motion and launches fireView routines; the first to finish clears the flag and
 * restores normal time. After that the camera follows with the preset of the cam preference. start
 * sets the flag, so a level opens with the flight.
 */
#include "cameras/SmoothFollowCSharp.h"

#include <iterator>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "level/HudCameraScript.h"

using namespace eng;

SmoothFollowCSharp::SmoothFollowCSharp() {
    // The message starts the same timed routine, so the flight ends after the wait, not at once.
    onMessage("fireView", [this] { startRoutine("fireView", fireView()); });
}

void SmoothFollowCSharp::reflect(Reflector& r) {
    FollowCamera::reflect(r);
    r.field("hudCameraObj", hudCameraObj);
    r.field("hudScript", hudScript);
}

void SmoothFollowCSharp::start() {
    GameObject* hud = engine().find(game::objname::HudCamera);
    hudCameraObj = Ref<GameObject>(hud);
    hudScript = Ref<HudCameraScript>(hud ? hud->getComponent<HudCameraScript>() : nullptr);
    Prefs& p = engine().prefs();
    p.setInt(game::pref::selectionOn, 1);
    p.setInt(game::pref::selection, 0);
    heightDamping = 3;
    rotationDamping = 3;
    side = 90;
    p.setInt(game::pref::cam, 0);
}

bool SmoothFollowCSharp::applyPreset(int cam) {
    struct Preset { float distance, height, side; };
    static constexpr Preset kPresets[] = {{6, 3, 0}, {9, 5, 0}, {5, 2, -60}, {5, 2, 120}, {9, 3, 120}};
    // A cam of 2 gives distance 5, height 2, side -60; -1 or 5 is refused before the table is
    // read.
    if (cam < 0 || cam >= (int)std::size(kPresets)) return false;
    distance = kPresets[cam].distance;
    height = kPresets[cam].height;
    heightDamping = 3;
    rotationDamping = 3;
    side = kPresets[cam].side;
    return true;
}

void SmoothFollowCSharp::lateUpdate() {
    Prefs& p = engine().prefs();
    HudCameraScript* hud = hudScript.get();
    const float dt = engine().deltaTime();
    if (p.getInt(game::pref::selectionOn) == 1) {
        // The flight around the truck; one fireView per frame, the first to finish ends it.
        if (findTarget(game::tag::Truck)) followStep(dt);
        engine().setTimeScale(kFlightTimeScale);
        // The step is per frame, not scaled by dt: 60 frames turn the wanted yaw by 30 degrees.
        side -= 0.5f;
        distance = 5;
        height = 0;
        if (hud) hud->isPause = true;
        startRoutine("fireView", fireView());
    } else {
        if (hud) hud->isPause = false;
        if (!findTarget(game::tag::Truck)) return;
        followStep(dt);
        // Applied after the step, so a new cam value shapes the next frame.
        applyPreset(p.getInt(game::pref::cam));
    }
}

Routine SmoothFollowCSharp::fireView() {
    co_await WaitSeconds{kIntroSeconds};
    if (HudCameraScript* hud = hudScript.get())
        if (GameObject* skip = hud->skipBtn.get()) skip->setActive(false);
    engine().setTimeScale(1);
    Prefs& p = engine().prefs();
    p.setInt(game::pref::selectionOn, 0);
    p.setInt(game::pref::cam, 0);
    p.setInt(game::pref::selection, 1);
    // Ends the routines launched on the other flight frames; left waiting, they would finish later
    // and set cam back to 0 over the player's choice. This routine carries the name too, so the
    // call comes last.
    stopRoutines("fireView");
}
