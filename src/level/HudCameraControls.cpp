// The HUD side of HudCameraScript: the touch loop over the HUD buttons, the
// buttons acting on release, pause and resume, the cameras, the horn and
// light, skipping the intro, the continue dialog, the objective banner and
// the progress bar.
#include "ads/SDKVeltoCore.h"
#include "cameras/SmoothFollowCSharp.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "level/HudCameraScript.h"
#include "menus/PointerHit.h"
#include "ui/MyUtils.h"
#include "vehicle/DriveScript.h"

using namespace eng;

namespace {

// An empty reference is skipped, so callers can pass HUD parts without checking that the scene has
// them.
void setActive(const Ref<GameObject>& obj, bool on) {
    if (GameObject* o = obj.get()) o->setActive(on);
}

bool active(const Ref<GameObject>& obj) {
    GameObject* o = obj.get();
    return o && o->activeSelf();
}

// The gear direction's badge: 1 forward, -1 reverse, anything else neutral.
const char* gearSprite(float dir) {
    if (dir == 1.f) return game::res::Gear1;
    if (dir == -1.f) return game::res::Gear3;
    return game::res::Gear2;
}

}  // namespace

// Platform code 0 counts as desktop too, the same rule ContinueOffer applies to the truck's
// Platform.
bool HudCameraScript::desktop() const {
    const int code = static_cast<int>(engine().platform().code());
    return code == 0 || code == static_cast<int>(PlatformCode::Desktop);
}

void HudCameraScript::setSprite(const Ref<GameObject>& obj, const char* path) {
    if (GameObject* o = obj.get())
        if (auto* sr = o->getComponent<SpriteRenderer>()) sr->sprite = engine().resources().texture(path);
}

// The P key puts the gear in forward and presses the accelerator in one go. It leaves
// pedalHeldByTouch_ alone, so touchLoop() does not take the pedal for one whose finger was lost.
void HudCameraScript::keyStep() {
    Input& in = engine().input();
    // The desktop's horn key, held like the horn button.
    if (desktop() && in.getKeyDown('h')) playHorn();
    if (desktop() && in.getKeyUp('h')) stopHorn();
    if (!in.getKeyDown('p')) return;
    setSprite(gearButton, game::res::Gear1);
    shownGear_ = 1;
    direction = 1;
    DriveScript* ds = driveScript.get();
    if (ds) setActive(startButtonHelp, ds->engineStart == 0);
    setSprite(raceButton, game::res::Race1);
    if (ds) {
        ds->accelerator = direction;
        ds->raceOn = true;
    }
}

// Casts each touch through the HUD camera: a new touch presses what it hits, an ended one releases
// it. A touch over no collider is skipped whatever its phase, which is why the pedals have a
// second way to be let go at the end.
void HudCameraScript::touchLoop() {
    Camera* cam = HudCamera.get();
    IPhysics* phys = engine().physics();
    const auto& touches = engine().input().touches();
    bool anyHeld = false;
    if (cam && phys) {
        // This restarts at 0 in every call and a new touch moves it to its own index, so only the
        // first touch in the list can get its release through to touchEndFunctions(). With two
        // fingers down, lifting the second one alone does nothing here.
        int tracked = 0;
        for (int i = 0; i < (int)touches.size(); ++i) {
            touch = touches[i];
            ray = cam->screenPointToRay(touch.position);
            hit = RaycastHit{};
            if (!phys->raycast(ray, hit) || !hit.collider) continue;
            if (touch.phase == TouchPhase::Began) {
                touchBegainFunctions(hit);
                tracked = i;
            }
            if (i == tracked && touch.phase == TouchPhase::Ended) {
                touchEndFunctions(hit);
                tracked = i;
            }
        }
    }
    // Every touch counts here, on a button or not. A finger that slides off the accelerator and
    // lifts over empty screen never reaches touchEndFunctions(); once no finger is left down, the
    // pedals are let go here instead.
    for (const Touch& t : touches) anyHeld |= t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    if (pedalHeldByTouch_ && !anyHeld) releasePedals();
}

void HudCameraScript::touchBegainFunctions(const RaycastHit& h) {
    GameObject* obj = h.gameObject;
    DriveScript* ds = driveScript.get();
    if (!obj) return;
    if (obj == raceButton.get()) {
        if (ds) setActive(startButtonHelp, ds->engineStart == 0);
        setSprite(raceButton, game::res::Race1);
        // The gear decides what the pedal does: accelerator becomes 1, -1 or 0, while raceOn is
        // set in neutral as well. Only forward sets isGo.
        if (direction == 1.f) isGo = true;
        if (ds) {
            ds->accelerator = direction;
            ds->raceOn = true;
        }
        pedalHeldByTouch_ = true;
    }
    if (obj == breakButton.get()) {
        setSprite(breakButton, game::res::Break1);
        if (ds) ds->applyBreak();
        pedalHeldByTouch_ = true;
    }
    // The gear acts on release; a darker badge shows the finger is on it.
    if (obj == gearButton.get())
        if (auto* sr = obj->getComponent<SpriteRenderer>()) sr->color = Color{0.72f, 0.72f, 0.72f, 1};
}

// Acts on whatever the finger was over when it lifted. Only the gear button changes the direction,
// but a release over any object clears the gear's tint and lets go of both pedals.
void HudCameraScript::touchEndFunctions(const RaycastHit& h) {
    GameObject* obj = h.gameObject;
    engine().log().info("touchEndFunctions:" + (obj ? obj->name : std::string("null")));
    if (obj && obj == gearButton.get()) {
        // Each tap steps neutral, forward, reverse and back to neutral, so reverse is one tap from
        // forward but forward is two taps from reverse.
        if (direction == 0.f) {
            direction = 1;
        } else if (direction == 1.f) {
            direction = -1;
        } else if (direction == -1.f) {
            direction = 0;
        }
        setSprite(gearButton, gearSprite(direction));
        // Kept in step with the badge, so desktopGearBadge() sees no difference and leaves the
        // sprite alone.
        shownGear_ = (int)direction;
    }
    if (GameObject* g = gearButton.get())
        if (auto* sr = g->getComponent<SpriteRenderer>()) sr->color = Color{1, 1, 1, 1};
    releasePedals();
}

// Lets go of accelerator and brake together, as one flag covers both. Clearing it at the end keeps
// touchLoop() from repeating the release on every later frame.
void HudCameraScript::releasePedals() {
    setSprite(raceButton, game::res::Race);
    isGo = false;
    setSprite(breakButton, game::res::Break);
    if (DriveScript* ds = driveScript.get()) {
        ds->accelerator = 0;
        ds->raceOn = false;
        ds->releaseBreak();
    }
    pedalHeldByTouch_ = false;
}

void HudCameraScript::helpStep() {
    Prefs& p = engine().prefs();
    if (p.getInt(game::pref::selection) != 1 || p.getInt(game::pref::Level) != 1) return;
    // "selection" goes back to 1 after a slow-motion stretch; the help came once already then.
    if (helpShown_) return;
    helpShown_ = true;
    setActive(desktopHelp, desktop());
    setActive(phoneHelp, !desktop());
    setActive(helpView, true);
    setActive(controls, false);
    // 2 keeps the test above from matching, yet still counts as driving for backKeyStep() and
    // ContinueOffer, which compare only with 0.
    p.setInt(game::pref::selection, 2);
}

void HudCameraScript::mouseStep() {
    Input& in = engine().input();
    // Only a press or a release over a button acts.
    if (isPause || !(in.primaryUp() || in.primaryDown())) {
        menus::passPointer(engine(), HudCamera.get());
        return;
    }
    // Pressing and releasing are both judged by what lies under the pointer at that moment:
    // buttons act on release, while the horn starts on the press.
    if (!menus::castPointer(engine(), HudCamera.get(), hit)) return;
    if (in.primaryUp()) {
        BtnFunctions(hit);
        stopHorn();
    }
    if (in.primaryDown() && menus::hitIs(hit, hornButton.get())) playHorn();
}

void HudCameraScript::BtnFunctions(const RaycastHit& h) {
    // A button's action may hide or destroy the others: compare against a copy.
    const GameObject* obj = h.gameObject;
    if (!obj) return;
    if (obj == helpView.get()) {
        setActive(helpView, false);
        setActive(controls, true);
    }
    if (obj == pauseButton.get()) {
        engine().prefs().setInt(game::pref::pausetouch, 1);
        pauseFunction();
    }
    if (obj == cameraButton.get()) switchCameraFunction();
    if (obj == startButton.get()) startFunction();
    if (obj == lightButton.get()) playLightSound();
}

// One key both pauses and resumes. The open menu has to be tested first: pausing sets the time
// scale to 0, and the check further down would then turn the key away.
void HudCameraScript::backKeyStep() {
    if (!MyUtils().isBackKeyPressed()) return;
    if (pausedByMenu()) {
        resumeFunction();
        return;
    }
    // Only while driving: the intro and the finish flight hold their own time scale,
    // and a dialog that stopped time keeps the screen.
    if (engine().prefs().getInt(game::pref::selection) == 0 || engine().timeScale() <= 0) return;
    if (!active(hudObj)) return;
    engine().prefs().setInt(game::pref::pausetouch, 1);
    pauseFunction();
}

void HudCameraScript::desktopGearBadge() {
    if (!desktop()) return;
    // The keyboard drives whatever the gear says: the badge shows where it drives.
    const float v = engine().input().getAxisRaw("Vertical");
    // A held key wins over the gear: with direction at 1 and the axis at -1 the badge shows
    // reverse, and it returns to forward when the key is let go.
    const int want = v > 0 ? 1 : v < 0 ? -1 : (int)direction;
    if (want == shownGear_) return;
    shownGear_ = want;
    setSprite(gearButton, gearSprite((float)want));
}

bool HudCameraScript::pausedByMenu() const { return active(pauseMenu); }

// Stops the clock, brakes the truck and swaps the HUD for the menu; resumeFunction() undoes each
// of these. isPause also keeps mouseStep() from acting on HUD buttons meanwhile. Callers set
// "pausetouch" themselves beforehand, and resuming clears it.
void HudCameraScript::pauseFunction() {
    setActive(skiplevel, false);
    engine().setTimeScale(0);
    isPause = true;
    if (DriveScript* ds = driveScript.get()) ds->applyBreak();
    setActive(hudObj, false);
    setActive(pauseMenu, true);
    // Asked for last, when the clock has stopped and the menu is already up.
    SDKVeltoCore::showInterstitialAD(SdkMonitorType::Pause);
}

void HudCameraScript::resumeFunction() {
    engine().prefs().setInt(game::pref::pausetouch, 0);
    isPause = false;
    if (DriveScript* ds = driveScript.get()) ds->releaseBreak();
    setActive(hudObj, true);
    setActive(pauseMenu, false);
    // The clock goes back to full speed, not to the scale it had before the pause.
    engine().setTimeScale(1);
}

void HudCameraScript::switchCameraFunction() {
    engine().log().info("cam touched");
    if (!insideCamera) return;
    Prefs& p = engine().prefs();
    const int cam = p.getInt(game::pref::cam);
    // Steps 0, 1, 2, 3 and round to 0 again. A stored number outside that range is left as it is.
    if (cam >= 0 && cam <= 3) p.setInt(game::pref::cam, (cam + 1) % 4);
}

void HudCameraScript::playHorn() {
    AudioSource* src = hornSource_.get();
    if (!src) return;
    src->clip = hornClip;
    // Looped, so the horn sounds for as long as it is held and ends only through stopHorn().
    src->loop = true;
    if (hornClip) src->play();
}

void HudCameraScript::stopHorn() {
    if (AudioSource* src = hornSource_.get()) src->stop();
}

void HudCameraScript::playLightSound() {
    GameObject* t = Truck.get();
    if (!t) return;
    // One light source on the truck, reused by every press.
    AudioSource* src = lightSource_.get();
    if (!src) {
        src = t->addComponent<AudioSource>();
        src->playOnAwake = false;
        src->loop = false;
        lightSource_ = Ref<AudioSource>(src);
    }
    if (lightSoundClip) src->playOneShot(lightSoundClip);
}

// Ends the intro by hand: the clock returns to full speed, the camera choice to 0, and "selection"
// becomes 1, which the other steps read as driving and which lets helpStep() run on level 1. The
// follow camera's "fireView" routine is stopped as well.
void HudCameraScript::SkipBtn() {
    engine().setTimeScale(1);
    engine().log().info("skip");
    setActive(skipBtn, false);
    Prefs& p = engine().prefs();
    p.setInt(game::pref::selectionOn, 0);
    p.setInt(game::pref::cam, 0);
    p.setInt(game::pref::selection, 1);
    if (SmoothFollowCSharp* f = smoothFollowScript.get()) f->stopRoutines("fireView");
}

// Undoes what ContinueOffer::open() did: the dialog's parent is hidden, the controls return and
// time runs again. Hiding the parent is enough for dialogOpen() to report it closed, though the
// panel itself stays active beneath it.
void HudCameraScript::YesButton() {
    if (GameObject* pn = panel.get()) {
        if (auto* anim = pn->getComponent<Animation>()) anim->play(game::anim::DialogDown);
        if (Transform* parent = pn->transform()->parent()) parent->gameObject()->setActive(false);
    }
    setActive(controls, true);
    engine().setTimeScale(1);
    if (DriveScript* ds = driveScript.get()) {
        // Back on the road at rest: a truck put back while still falling would land hard.
        if (auto* rb = ds->getComponent<Rigidbody>()) {
            rb->setVelocity(Vec3{0});
            rb->setAngularVelocity(Vec3{0});
        }
        ds->carRePosition();
    }
}

void HudCameraScript::NoButton() {
    // This also keeps the dialog from being offered again, since ContinueOffer needs at least one
    // life.
    lifes = 0;
    // The results screen must not inherit the dialog's stopped clock.
    engine().setTimeScale(1);
}

void HudCameraScript::switchOutsideCameraFunction() {
    // The camera in use is switched off before the other comes on, so the two are not active
    // together. A number other than 0 or 1 changes nothing.
    if (outsideCameraNo == 0) {
        setActive(OutSideCamera, false);
        setActive(OutSideCamera1, true);
        outsideCameraNo = 1;
    } else if (outsideCameraNo == 1) {
        setActive(OutSideCamera1, false);
        setActive(OutSideCamera, true);
        outsideCameraNo = 0;
    }
}

// Raises the bar by 5 over one second, then has hideObjectiveBar called by name on this object, so
// renaming that method means changing the string too. Only y moves; the zeros for x and z are not
// used.
void HudCameraScript::showObjectiveBar() {
    GameObject* o = objectiveDialog.get();
    if (!o) return;
    TweenParams tp;
    tp.time = 1.0f;
    tp.ease = Ease::OutBack;
    tp.loop = LoopMode::None;
    tp.x = tp.z = false;
    tp.onComplete = "hideObjectiveBar";
    tp.completeTarget = Ref<GameObject>(gameObject());
    engine().tweens().move(o, Vec3{0, o->transform()->position().y + 5, 0}, tp);
}

void HudCameraScript::hideObjectiveBar() {
    GameObject* o = objectiveDialog.get();
    if (!o) return;
    TweenParams tp;
    tp.time = 1.0f;
    tp.delay = 1.0f;
    tp.ease = Ease::InBack;
    tp.loop = LoopMode::None;
    tp.x = tp.z = false;
    // Measured from where the bar stands now: raised from 2 to 7, it waits a second and returns to
    // 2. The two distances must stay equal, or the bar would drift with each showing.
    engine().tweens().move(o, Vec3{0, o->transform()->position().y - 5, 0}, tp);
}

void HudCameraScript::showProgressBar() {
    GameObject* o = progressBar.get();
    if (!o) return;
    // Switched on before the animation is looked for, so a bar without one still appears, just
    // unanimated.
    o->setActive(true);
    if (auto* anim = o->getComponent<Animation>()) anim->play(game::anim::ShowProgress);
}
