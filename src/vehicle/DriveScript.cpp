/*
 * Drives the truck and turns its collisions and triggers into level events. Messages and public
 * fields supply throttle, steering and brake; update applies them to the wheel colliders, then
 * works out the speed that the next frame's limits use. Preferences such as "selection" and "cam"
 * carry state between the events and update, and named routines finish an event after a delay. The
 * order of the wheels list matters: 0 and 1 steer, 2 and 3 drive, 4 to 7 spin, and 8 and 9 turn
 * with the steering.
 */
#include "vehicle/DriveScript.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "level/HudCameraScript.h"

using namespace eng;

DriveScript::DriveScript() {
    onMessage("applyBreak", [this] { applyBreak(); });
    onMessage("releaseBreak", [this] { releaseBreak(); });
    onMessage("applyGo", [this] { applyGo(); });
    onMessage("backGo", [this] { backGo(); });
    onMessage("carRePosition", [this] { carRePosition(); });
    onMessage("restoreView", [this] { restoreView(); });
}

void DriveScript::reflect(Reflector& r) {
    r.field("wheels", wheels);
    r.field("tailLights", tailLights);
    r.field("reverseLights", reverseLights);
    r.field("Parasuit", Parasuit);
    r.field("enginePower", enginePower);
    r.field("engineStart", engineStart);
    r.field("power", power);
    r.field("TopSpeed", TopSpeed);
    r.field("brake", brake);
    r.field("steer", steer);
    r.field("maxSteer", maxSteer);
    r.field("busSpeed", busSpeed);
    r.field("spawnPoint", spawnPoint);
    r.field("spawnPointRotation", spawnPointRotation);
    r.field("raceOn", raceOn);
    r.field("accelerator", accelerator);
    r.field("divider", divider);
    r.field("crash", crash);
    r.field("revSound", revSound);
    r.field("centerOfMass", centerOfMass);
    r.field("hudCameraObj", hudCameraObj);
    r.field("hudScript", hudScript);
    r.field("Platform", Platform);
    r.field("speed", speed);
}

Rigidbody* DriveScript::body() const { return getComponent<Rigidbody>(); }

void DriveScript::setActive(const Ref<GameObject>& obj, bool on) {
    if (GameObject* o = obj.get()) o->setActive(on);
}

// A truck number outside 1 to 4 keeps the power set in the scene.
float DriveScript::enginePowerFor(int truck, float current) {
    switch (truck) {
        case 1: return 60;
        case 2: return 66;
        case 3: return 84;
        case 4: return 84;
        default: return current;
    }
}

void DriveScript::start() {
    // The starting pose serves as the respawn point until a respawn trigger replaces it.
    spawnPoint = transform()->position();
    spawnPointRotation = transform()->rotation();
    engine().prefs().setInt(game::pref::shake, 0);
    enginePower = enginePowerFor(engine().prefs().getInt(game::pref::Truck), enginePower);
    // Holds until the first update, which applies the centerOfMass field instead on each frame.
    if (Rigidbody* rb = body()) rb->setCenterOfMass({0, -0.3f, -0.5f});
    Platform = static_cast<int>(engine().platform().code());
    GameObject* hud = engine().find(game::objname::HudCamera);
    hudCameraObj = Ref<GameObject>(hud);
    hudScript = Ref<HudCameraScript>(hud ? hud->getComponent<HudCameraScript>() : nullptr);
}

GameObject* DriveScript::getWheel(int n) const {
    // A short list gives null instead of reading past its end, and the callers skip a null wheel.
    if (n < 0 || n >= (int)wheels.size()) return nullptr;
    Transform* t = wheels[n].get();
    return t ? t->gameObject() : nullptr;
}

WheelCollider* DriveScript::GetCollider(int n) const {
    GameObject* w = getWheel(n);
    return w ? w->getComponent<WheelCollider>() : nullptr;
}

float DriveScript::GetMotorTorque() const {
    // Wheel 2 stands for both driven wheels, which are given the same torque.
    WheelCollider* w = GetCollider(2);
    return w ? w->motorTorque : 0.f;
}

void DriveScript::update() {
    Prefs& p = engine().prefs();
    HudCameraScript* hud = hudScript.get();
    Rigidbody* rb = body();
    Input& in = engine().input();
    const float dt = engine().deltaTime();

    // 1. Controls and the level clock follow "selection".
    if (hud) {
        const bool driving = p.getInt(game::pref::selection) != 0;
        setActive(hud->hudControls, driving);
        hud->isPause = !driving;
    }
    // 2. The parachute goes with the intro.
    if (p.getInt(game::pref::selectionOn) == 0) setActive(Parasuit, false);
    // 3.
    if (rb) rb->setCenterOfMass(centerOfMass);

    // 4. Ground sensor straight down the truck's own up axis.
    IPhysics* phys = engine().physics();
    Ray down{transform()->position(), -transform()->up()};
    if (phys && phys->raycast(down, hit)) {
        if (hud) hud->statposition = true;
        if (GameObject* g = hit.gameObject) {
            if (g->compareTag(game::tag::startPosition)) g->setActive(false);
            // The parent is switched off, which takes the tagged object and its siblings with it.
            if (g->compareTag(game::tag::trashCan))
                if (Transform* parent = g->transform()->parent()) parent->gameObject()->setActive(false);
        }
    }

    // 5. Throttle from the controls.
    power = accelerator * enginePower * engineStart;
    // Only a throttle of exactly -1 counts; -0.5 shows neither the lights nor the sound.
    const bool reversing = accelerator == -1.f;
    setActive(reverseLights, reversing);
    setActive(revSound, reversing);

    // 6. Keyboard driving on the desktop.
    if (Platform == 0 || Platform == static_cast<int>(PlatformCode::Desktop)) {
        const float v = in.getAxis("Vertical");
        // Replaces the pedal power worked out above, so on the desktop the keys alone set the
        // torque.
        power = v * enginePower;
        // The engine note follows the keys as it follows the pedals; a
        // pedal's own raceOn is left alone while no key is held.
        if (v != 0) {
            raceOn = true;
            keyRaceOn_ = true;
        } else if (keyRaceOn_) {
            raceOn = false;
            keyRaceOn_ = false;
        }
        steer = in.getAxis("Horizontal") * maxSteer;
        // releaseBreak runs on each desktop frame without the space key, so a brake applied
        // elsewhere lasts only until the next update there.
        if (in.getKey("space")) applyBreak();
        else releaseBreak();
        setActive(reverseLights, v == -1.f);
    }

    // 7. Steering.
    for (int i = 0; i < 2; ++i)
        if (WheelCollider* w = GetCollider(i)) w->steerAngle = steer;
    // The whole local rotation is replaced, so an x or z tilt on these two wheels would be lost.
    for (int i = 8; i < 10; ++i)
        if (i < (int)wheels.size())
            if (Transform* t = wheels[i].get()) t->setLocalRotation(math::euler(0, steer, 0));

    // 8. Torque.
    auto setBrake = [&](float b) {
        for (int i = 0; i < 4; ++i)
            if (WheelCollider* w = GetCollider(i)) w->brakeTorque = b;
    };
    auto setMotor = [&](float m) {
        for (int i = 2; i < 4; ++i)
            if (WheelCollider* w = GetCollider(i)) w->motorTorque = m;
    };
    // Brake and motor exclude each other: a held brake cuts the torque whatever the throttle says.
    if (brake > 0) {
        setBrake(brake);
        setMotor(0);
    } else {
        setBrake(0);
        setMotor(power);
    }

    // 9. Speed limits, on last frame's speed.
    if (busSpeed > TopSpeed) {
        // The brake keeps its current value, so with the pedal up the truck coasts down; what the
        // limit takes away is the motor torque.
        setBrake(brake);
        setMotor(0);
    }
    // Inclusive, unlike the top speed test: reaching the limit exactly already cuts the motor.
    if (busSpeed <= kReverseLimit) {
        setBrake(brake);
        setMotor(0);
    }

    // 10-12. Speed, wheel spin, the shared spin angle.
    WheelCollider* drive = GetCollider(2);
    const float rpm = drive ? drive->rpm() : 0.f;
    // Stored after the limits were tested, which is why they act one frame late. A missing wheel 2
    // reads as standing still.
    busSpeed = drive ? roadSpeed(drive->radius, rpm) : 0.f;
    // One turn per minute is 360 / 60 = 6 degrees per second, so 100 rpm over 0.02 s gives 12
    // degrees.
    const float spin = rpm * 6.f * dt;
    for (int i = 4; i < 8; ++i)
        if (i < (int)wheels.size())
            if (Transform* t = wheels[i].get()) t->rotate(Vec3{1, 0, 0}, spin, Transform::Space::Self);
    // rotate_me applies this number unchanged, so it must stay an angle per frame.
    p.setFloat(game::pref::Rotatespeed, spin);
}

void DriveScript::applyBreak() {
    Rigidbody* rb = body();
    // A tenth of the mass: 1500 gives 150. Without a body the brake is 0, which update treats as
    // released.
    brake = 0.1f * (rb ? rb->mass : 0.f);
    setActive(tailLights, true);
    // Drops the push built up by applyGo, so the next one starts from zero.
    speed = 0;
}

void DriveScript::releaseBreak() {
    brake = 0;
    setActive(tailLights, false);
}

void DriveScript::applyGo() {
    // The cap comes before the step, so the force used can be one kPushStep above kPushMax.
    if (speed >= kPushMax) speed = kPushMax;
    speed += kPushStep;
    if (Rigidbody* rb = body()) rb->addForce(transform()->forward() * speed);
}

void DriveScript::backGo() { speed = 0; }

void DriveScript::carRePosition() {
    // Reaching the end position makes the body kinematic; clearing that lets physics move the
    // truck again.
    if (Rigidbody* rb = body()) rb->isKinematic = false;
    transform()->setRotation(spawnPointRotation);
    transform()->setPosition(spawnPoint);
}

void DriveScript::onCollisionEnter(const Collision& c) {
    GameObject* other = c.gameObject;
    if (!other) return;
    Prefs& p = engine().prefs();
    if (other->compareTag(game::tag::Hardle)) {
        // The source may be missing; the hit then still vibrates, shakes and costs a life.
        AudioSource* src = getComponent<AudioSource>();
        engine().platform().vibrate();
        if (src && crash) src->playOneShot(crash);
        if (HudCameraScript* hud = hudScript.get()) setActive(hud->Mirror, true);
        // Twice on purpose: two overlapping thumps make the hit heavier.
        engine().platform().vibrate();
        if (src && crash) src->playOneShot(crash);
        p.setInt(game::pref::shake, 1);
        startRoutine("trafficView", trafficView());
    }
    if (other->compareTag(game::tag::endPosition)) {
        applyBreak();
        // From the next update this hides the controls and pauses the HUD, while WaitYar waits to
        // finish the level.
        p.setInt(game::pref::selection, 0);
        p.setInt(game::pref::selectionOn, 1);
        // A kinematic body no longer answers to forces, so the truck stays put during the wait.
        if (Rigidbody* rb = body()) rb->isKinematic = true;
        startRoutine("WaitYar", WaitYar());
    }
}

void DriveScript::onTriggerEnter(Collider* other) {
    GameObject* obj = other ? other->gameObject() : nullptr;
    if (!obj) return;
    if (obj->name == game::objname::ReSpawnPosition) {
        engine().log().info("Spawn");
        spawnPoint = obj->transform()->position();
        spawnPointRotation = obj->transform()->rotation();
        // Switched off so that the point is taken once and driving back does not select it again.
        obj->setActive(false);
    }
    if (obj->name == game::objname::Cube) {
        engine().setTimeScale(kSlowMotionScale);
        engine().prefs().setInt(game::pref::cam, 4);
        engine().prefs().setInt(game::pref::selection, 0);
        // Limits the slow motion in case the truck is still inside the trigger when the time is
        // up.
        startRoutine("slowMotionEnd", slowMotionEnd());
    }
}

// Leaving the slow-motion trigger ends its view. Other triggers leave the
// camera alone: respawn points switch themselves off on entry, and a reset
// to "selection" 1 elsewhere would reopen level 1's help view.
void DriveScript::onTriggerExit(Collider* other) {
    GameObject* obj = other ? other->gameObject() : nullptr;
    if (obj && obj->name == game::objname::Cube) {
        // The truck left before the time was up, so the pending end is cancelled and the view
        // restored at once.
        stopRoutines("slowMotionEnd");
        restoreView();
    }
}

// A long truck takes many seconds to leave the trigger at a tenth of the
// speed: the view is a short moment, not a cut in mid-drive.
Routine DriveScript::slowMotionEnd() {
    co_await WaitSeconds{kSlowMotionLength};
    // Does nothing if the time scale was changed meanwhile, so a pause or an earlier restore is
    // not overwritten.
    if (engine().time().timeScale == kSlowMotionScale) restoreView();
    stopRoutines("slowMotionEnd");
}

// Undoes the three settings made on entering the slow-motion trigger; setting "selection" to 1
// brings the controls back through update. It can also be called by message.
void DriveScript::restoreView() {
    engine().setTimeScale(1);
    engine().prefs().setInt(game::pref::cam, 0);
    engine().prefs().setInt(game::pref::selection, 1);
}

Routine DriveScript::trafficView() {
    co_await WaitSeconds{1.0};
    // The life is taken a second after the hit, and the HUD reference is read again after the
    // wait.
    if (HudCameraScript* hud = hudScript.get()) hud->consumeLife();
    stopRoutines("trafficView");
}

Routine DriveScript::WaitYar() {
    co_await WaitSeconds{1.0};
    engine().prefs().setInt(game::pref::cam, 4);
    // Tells the HUD that the end was reached, a second after the truck was stopped.
    if (HudCameraScript* hud = hudScript.get()) hud->endPosition = true;
    stopRoutines("WaitYar");
}
