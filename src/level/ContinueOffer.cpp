/*
 * Watches the truck each frame while the player is driving, and stops time behind the HUD's
 * continue dialog when a tipped timer, a fall test or a stuck timer fires. update() tries them in
 * that order and leaves at the first that fires. open() clears both timers, and its stopped clock
 * then holds update() at its opening guard, so nothing counts up behind the dialog.
 */
#include "level/ContinueOffer.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "level/HudCameraScript.h"
#include "vehicle/DriveScript.h"

using namespace eng;

void ContinueOffer::reflect(Reflector& r) {
    r.field("hud", hud);
    r.field("tippedUp", tippedUp);
    r.field("tippedSeconds", tippedSeconds);
    r.field("stuckDistance", stuckDistance);
    r.field("stuckSeconds", stuckSeconds);
    r.field("fallDepth", fallDepth);
}

// The panel's parent decides, since that is what open() and YesButton() switch on and off; a panel
// without a parent reads as closed.
bool ContinueOffer::dialogOpen() const {
    HudCameraScript* h = hud.get();
    GameObject* pn = h ? h->panel.get() : nullptr;
    Transform* parent = pn ? pn->transform()->parent() : nullptr;
    return parent && parent->gameObject()->activeSelf();
}

void ContinueOffer::update() {
    HudCameraScript* h = hud.get();
    DriveScript* ds = h ? h->driveScript.get() : nullptr;
    const float dt = engine().deltaTime();
    // Only while driving with a life to spend and nothing else holding the screen.
    const bool driving = engine().prefs().getInt(game::pref::selection) != 0;
    Rigidbody* rb = ds ? ds->getComponent<Rigidbody>() : nullptr;
    // Any of these drops the time gathered so far, so half a second on the side before a pause
    // does not count after it.
    if (!ds || !driving || h->gameOver || h->lifes < 1 || dt <= 0 || dialogOpen() || (rb && rb->isKinematic) ||
        h->pausedByMenu()) {
        tipped_ = stuck_ = 0;
        anchored_ = false;
        return;
    }
    Transform* t = ds->transform();
    const Vec3 pos = t->position();

    tipped_ = t->up().y < tippedUp ? tipped_ + dt : 0.f;
    if (tipped_ >= tippedSeconds) return open(Reason::Tipped);

    if (pos.y < ds->spawnPoint.y - fallDepth) return open(Reason::Fallen);

    const bool keyboard = ds->Platform == 0 || ds->Platform == static_cast<int>(PlatformCode::Desktop);
    const bool throttle = ds->raceOn || (keyboard && engine().input().getAxisRaw("Vertical") != 0);
    // The stuck clock runs only near the anchor. With 0.5 m allowed, a truck that has crept 0.6 m
    // in three seconds gets a new anchor and starts again from zero, as does one whose throttle is
    // released.
    if (!throttle || !anchored_ || math::magnitude(pos - anchor_) > stuckDistance) {
        anchor_ = pos;
        anchored_ = true;
        stuck_ = 0;
        return;
    }
    stuck_ += dt;
    if (stuck_ >= stuckSeconds) open(Reason::Stuck);
}

void ContinueOffer::open(Reason why) {
    HudCameraScript* h = hud.get();
    GameObject* pn = h ? h->panel.get() : nullptr;
    // Without a panel nothing is touched, or the clock would stop with no dialog to start it
    // again.
    if (!pn) return;
    static const char* names[] = {"", "tipped", "stuck", "fallen"};
    engine().log().info(std::string("continue offered: ") + names[(int)why]);
    tipped_ = stuck_ = 0;
    anchored_ = false;
    if (Transform* parent = pn->transform()->parent()) parent->gameObject()->setActive(true);
    pn->setActive(true);
    if (auto* anim = pn->getComponent<Animation>()) anim->play(game::anim::DialogUp);
    if (GameObject* c = h->controls.get()) c->setActive(false);
    // The dialog holds the run still until the player answers.
    engine().setTimeScale(0);
}
