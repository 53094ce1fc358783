/*
 * Turns touches on a pedal sprite into input for the chosen truck. start activates the truck and
 * keeps it in Vehicle; update ray-casts each touch, hands a press to the subclass through pressed
 * and resets the controls on release. The controller found at the press stays in driveScript for
 * the release to use.
 */
#include "controls/PedalBase.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "level/HudCameraScript.h"
#include "vehicle/DriveScript.h"

using namespace eng;

void PedalBase::reflect(Reflector& r) {
    r.field("Camra", Camra);
    r.field("Vehicle1", Vehicle1);
    r.field("Vehicle2", Vehicle2);
    r.field("Vehicle3", Vehicle3);
    r.field("Vehicle4", Vehicle4);
    r.field("Vehicle", Vehicle);
    r.field("driveScript", driveScript);
}

void PedalBase::start() {
    const Ref<GameObject>* vehicles[] = {&Vehicle1, &Vehicle2, &Vehicle3, &Vehicle4};
    const int chosen = engine().prefs().getInt(game::pref::Truck);
    // The preference counts from 1: 3 picks vehicles[2], which is Vehicle3. Any other value, such
    // as 0, activates nothing and leaves Vehicle as it was.
    if (chosen >= 1 && chosen <= 4) {
        if (GameObject* v = vehicles[chosen - 1]->get()) v->setActive(true);
        Vehicle = *vehicles[chosen - 1];
    }
}

void PedalBase::tint(float alpha) {
    if (auto* sr = getComponent<SpriteRenderer>()) sr->color = Color{1, 1, 1, alpha};
}

void PedalBase::update() {
    Camera* cam = Camra.get();
    IPhysics* phys = engine().physics();
    if (!cam || !phys) return;
    for (const Touch& t : engine().input().touches()) {
        // Cleared for each finger, so no result carries over from the previous one.
        hit = RaycastHit{};
        if (!phys->raycast(cam->screenPointToRay(t.position), hit) || hit.gameObject != gameObject()) continue;
        if (t.phase == TouchPhase::Began) {
            tint(kPressedAlpha);
            GameObject* v = Vehicle.get();
            driveScript = Ref<DriveScript>(v ? v->getComponent<DriveScript>() : nullptr);
            DriveScript* ds = driveScript.get();
            // The tint is already applied, so the pedal looks pressed even when no controller is
            // found.
            if (!ds) continue;
            HudCameraScript* hud = cam->gameObject()->getComponent<HudCameraScript>();
            if (hud)
                if (GameObject* help = hud->startButtonHelp.get()) help->setActive(ds->engineStart == 0);
            pressed(*ds);
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            tint(1);
            if (DriveScript* ds = driveScript.get()) {
                // Both pedals share this release, so it resets throttle and brake whichever was
                // pressed.
                ds->accelerator = 0;
                ds->raceOn = false;
                ds->releaseBreak();
            }
        }
    }
}
