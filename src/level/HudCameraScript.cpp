/*
 * Carries one run from truck choice to result: start() sets time, lives and truck, then update()
 * takes input, applies the run rules, moves the truck on and refreshes the HUD every frame. The
 * clock mytime feeds timeBarValue, which sizes the bar, decides earning and stars, and ends the
 * run at zero. Each way a run ends puts its outcome in the preferences before loading the results
 * scene. Lives are taken by consumeLife(), whose flag blocks a second loss until the counter's
 * pulse is over.
 */
#include "level/HudCameraScript.h"

#include "cameras/SmoothFollowCSharp.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "level/BestStars.h"
#include "menus/MenuButton.h"
#include "menus/ScreenAnchor.h"
#include "vehicle/DriveScript.h"

using namespace eng;

// The strings matter as much as the functions: consumeLife() names "setConsumeLifeFlag" as the
// completion message of its last tween, so renaming that entry alone would leave the flag false
// and no further life could be taken.
HudCameraScript::HudCameraScript() {
    onMessage("consumeLife", [this] { consumeLife(); });
    onMessage("setConsumeLifeFlag", [this] { setConsumeLifeFlag(); });
    onMessage("gameOverFunction", [this] { gameOverFunction(); });
    onMessage("setLevelValues", [this] { setLevelValues(); });
    onMessage("startFunction", [this] { startFunction(); });
    onMessage("playCrashSound", [this] { playCrashSound(); });
    onMessage("playBusStart", [this] { playBusStart(); });
    onMessage("playBusSound", [this] { playBusSound(); });
    onMessage("stopBusSound", [this] { stopBusSound(); });
    // Operations the scene's own buttons and the tween service call by name.
    onMessage("pauseFunction", [this] { pauseFunction(); });
    onMessage("resumeFunction", [this] { resumeFunction(); });
    onMessage("switchCameraFunction", [this] { switchCameraFunction(); });
    onMessage("playHorn", [this] { playHorn(); });
    onMessage("stopHorn", [this] { stopHorn(); });
    onMessage("playLightSound", [this] { playLightSound(); });
    onMessage("lightFunction", [this] { lightFunction(); });
    onMessage("playBreakSound", [this] { playBreakSound(); });
    onMessage("SkipBtn", [this] { SkipBtn(); });
    onMessage("YesButton", [this] { YesButton(); });
    onMessage("NoButton", [this] { NoButton(); });
    onMessage("switchOutsideCameraFunction", [this] { switchOutsideCameraFunction(); });
    onMessage("showObjectiveBar", [this] { showObjectiveBar(); });
    onMessage("hideObjectiveBar", [this] { hideObjectiveBar(); });
    onMessage("showProgressBar", [this] { showProgressBar(); });
}

void HudCameraScript::reflect(Reflector& r) {
    r.field("mytime", mytime);
    r.field("totalTime", totalTime);
    r.field("timeBarValue", timeBarValue);
    r.field("lifes", lifes);
    r.field("earning", earning);
    r.field("gameOver", gameOver);
    r.field("statposition", statposition);
    r.field("endPosition", endPosition);
    r.field("isPause", isPause);
    r.field("consumeLifeFlag", consumeLifeFlag);
    r.field("Truck1", Truck1);
    r.field("Truck2", Truck2);
    r.field("Truck3", Truck3);
    r.field("Truck4", Truck4);
    r.field("Truck5", Truck5);
    r.field("Truck6", Truck6);
    r.field("Truck", Truck);
    r.field("driveScript", driveScript);
    r.field("smoothFollowScript", smoothFollowScript);
    r.field("OutSideCamera", OutSideCamera);
    r.field("timeBar", timeBar);
    r.field("timeText", timeText);
    r.field("lifesNumber", lifesNumber);
    r.field("objectiveText", objectiveText);
    r.field("levelStrip", levelStrip);
    r.field("startButton", startButton);
    r.field("startButtonHelp", startButtonHelp);
    r.field("busStartClip", busStartClip);
    r.field("crashSoundClip", crashSoundClip);
    r.field("skiplevel", skiplevel);
    r.field("Mirror", Mirror);
    r.field("HudCamera", HudCamera);
    r.field("raceButton", raceButton);
    r.field("breakButton", breakButton);
    r.field("gearButton", gearButton);
    r.field("pauseButton", pauseButton);
    r.field("cameraButton", cameraButton);
    r.field("lightButton", lightButton);
    r.field("hornButton", hornButton);
    r.field("helpView", helpView);
    r.field("controls", controls);
    r.field("hudControls", hudControls);
    r.field("hudObj", hudObj);
    r.field("pauseMenu", pauseMenu);
    r.field("skipBtn", skipBtn);
    r.field("panel", panel);
    r.field("objectiveDialog", objectiveDialog);
    r.field("progressBar", progressBar);
    r.field("OutSideCamera1", OutSideCamera1);
    r.field("outsideCameraNo", outsideCameraNo);
    r.field("insideCamera", insideCamera);
    r.field("direction", direction);
    r.field("isGo", isGo);
    r.field("hornClip", hornClip);
    r.field("lightSoundClip", lightSoundClip);
    r.field("desktopHelp", desktopHelp);
    r.field("phoneHelp", phoneHelp);
}

void HudCameraScript::setText(const Ref<GameObject>& obj, const std::string& text) {
    if (GameObject* o = obj.get())
        if (auto* tm = o->getComponent<TextMesh>()) tm->text = text;
}

// Looks the source up through Truck on every call, so it follows the truck that start() picked. It
// gives null without a truck or source, and its callers test for that.
AudioSource* HudCameraScript::engineSource() const {
    GameObject* t = Truck.get();
    return t ? t->getComponent<AudioSource>() : nullptr;
}

// The order counts: setLevelValues() fills mytime before totalTime copies it, Truck is settled
// before its DriveScript is looked up, and startFunction() does nothing until that script is
// known.
void HudCameraScript::start() {
    Prefs& p = engine().prefs();
    startRoutine("yesbutton", yesbutton());
    p.setInt(game::pref::cam, 0);

    setLevelValues();
    timeBarValue = 1;
    totalTime = mytime;
    consumeLifeFlag = true;

    // Stored truck numbers run from 1 to 6 and this array from 0, hence the chosen - 1 below. All
    // six are switched off first, so only the chosen one ends up active.
    const Ref<GameObject>* trucks[] = {&Truck1, &Truck2, &Truck3, &Truck4, &Truck5, &Truck6};
    for (auto* t : trucks)
        if (GameObject* o = t->get()) o->setActive(false);
    int chosen = p.getInt(game::pref::Truck);
    // The range tests come first, so the array is never indexed with a bad stored number.
    if (chosen < 1 || chosen > 6 || !trucks[chosen - 1]->get()) {
        // A garage that never stored a truck must not leave the level without one.
        for (int k = 0; k < 6; ++k) {
            // The first truck present wins: with 4 stored but only Truck2 and Truck5 in the scene,
            // k stops at 1 and truck 2 drives. The choice is stored too, so later reads of the
            // preference agree with it.
            if (!trucks[k]->get()) continue;
            engine().log().warning("Truck " + std::to_string(chosen) + " is not in this scene: truck " +
                                   std::to_string(k + 1) + " drives");
            chosen = k + 1;
            p.setInt(game::pref::Truck, chosen);
            break;
        }
    }
    if (chosen >= 1 && chosen <= 6) {
        if (GameObject* o = trucks[chosen - 1]->get()) o->setActive(true);
        Truck = *trucks[chosen - 1];
    }

    // Either reference may end up null, when no truck or outside camera exists; users of
    // driveScript test it before each use.
    GameObject* truck = Truck.get();
    driveScript = Ref<DriveScript>(truck ? truck->getComponent<DriveScript>() : nullptr);
    GameObject* outside = OutSideCamera.get();
    smoothFollowScript = Ref<SmoothFollowCSharp>(outside ? outside->getComponent<SmoothFollowCSharp>() : nullptr);

    setText(objectiveText, " " + formatFloat(mytime) + " s");

    if (GameObject* strip = levelStrip.get()) {
        if (auto* sr = strip->getComponent<SpriteRenderer>())
            sr->sprite = engine().resources().texture(game::res::levelBanner(p.getInt(game::pref::Level)));
        TweenParams tp;
        tp.time = 1.0f;
        tp.delay = 1.0f;
        tp.ease = Ease::OutBack;
        tp.loop = LoopMode::None;
        // With y and z switched off, the strip slides along x only and keeps its height and depth.
        // Delay and move take 2 seconds, which leaves it about 2 more on show before it is
        // destroyed at 4.
        tp.y = tp.z = false;
        engine().tweens().move(strip, Vec3{0, 0, 0}, tp);
        engine().destroy(strip, 4.0f);
    }

    startFunction();

    if (truck) {
        // The horn loops on a source of its own, so sounding it leaves the engine's source and its
        // pitch alone.
        auto* horn = truck->addComponent<AudioSource>();
        horn->playOnAwake = false;
        horn->loop = true;
        hornSource_ = Ref<AudioSource>(horn);
    }
    // Clears the star left by an earlier run; gameCalculation() writes this run's value as the bar
    // falls.
    p.setInt(game::pref::star, 0);
}

void HudCameraScript::update() {
    keyStep();
    gameCalculation();
    touchLoop();
    helpStep();
    mouseStep();
    backKeyStep();
    desktopGearBadge();

    // Comes after the input steps and gameCalculation(), so the truck acts on this frame's isGo.
    // Without isGo the speed is set to 0 every frame, so nothing else can keep it rolling through
    // that field.
    if (DriveScript* ds = driveScript.get()) {
        if (isGo) ds->applyGo();
        else ds->speed = 0;
    }
    if (GameObject* bar = timeBar.get()) bar->transform()->setLocalScale({timeBarValue, 1, 1});
    setText(lifesNumber, " x " + std::to_string(lifes));
    // The cast drops the fraction: 299.98 seconds left shows as 299.
    setText(timeText, " " + std::to_string(static_cast<int>(mytime)));
}

// A level number outside these ranges keeps the mytime and lifes the object already has. totalTime
// is left alone, so a call after start() refills the clock but still measures the bar against the
// old total.
void HudCameraScript::setLevelValues() {
    const int level = engine().prefs().getInt(game::pref::Level);
    if (level == game::scene::kFreeModeLevel) {
        mytime = 300;
        lifes = 10;
    } else if (level >= 1 && level <= 16) {
        mytime = 300;
        lifes = 1;
    } else if (level >= 17 && level <= game::scene::kLastLevel) {
        mytime = 350;
        lifes = 1;
    }
}

// Neighbouring ranges share their limits and the first match wins, so a boundary value gets the
// better reward: 0.5 gives 150 and 3 stars, 0.3 gives 120 and 2. At 0 or below the earning passes
// through unchanged and the stars are 0, with no life needed.
HudCameraScript::Reward HudCameraScript::rewardFor(float b, int currentEarning) {
    Reward r{currentEarning, -1, false};
    if (b >= 0.9f) r.earning = 150;
    if (b >= 0.5f && b <= 0.9f) r = {150, 3, true};
    else if (b >= 0.3f && b <= 0.5f) r = {120, 2, true};
    else if (b > 0.f && b <= 0.3f) r = {90, 1, true};
    else if (b <= 0.f) r = {r.earning, 0, false};
    return r;
}

// The ends are tested in a fixed order and the code runs on after each loadScene call, so later
// writes win: if time and lives run out in the same frame, the stored outcome is Crash, not
// TimeUp.
void HudCameraScript::gameCalculation() {
    Prefs& p = engine().prefs();
    const float dt = engine().deltaTime();

    if (!isPause) {
        mytime -= dt;
        // The bar runs one frame ahead of the clock.
        if (!gameOver) timeBarValue = (mytime - dt) / totalTime;
    }

    // The reward is worked out further down, so earning and star here are those of the frame
    // before. The gameOver test keeps a run that is already lost from being completed.
    if (statposition && endPosition && !gameOver) {
        p.setInt(game::pref::Earning, earning);
        p.setInt(game::pref::Time, static_cast<int>(mytime));
        p.setString(game::pref::GameOver, game::outcome::LevelComplete);
        career::recordBestStars(p, p.getInt(game::pref::Level), p.getInt(game::pref::star));
        engine().loadScene(game::scene::GameOver);
    }

    if (timeBarValue <= 0) {
        gameOver = true;
        p.setInt(game::pref::Earning, 0);
        p.setInt(game::pref::Time, 0);
        p.setString(game::pref::GameOver, game::outcome::TimeUp);
        engine().loadScene(game::scene::GameOver);
    }

    if (lifes <= 0) {
        gameOver = true;
        p.setInt(game::pref::Earning, 0);
        p.setInt(game::pref::Time, 0);
        p.setString(game::pref::GameOver, game::outcome::Crash);
        p.setInt(game::pref::star, 0);
        engine().loadScene(game::scene::GameOver);
    }

    const Reward r = rewardFor(timeBarValue, earning);
    earning = r.earning;
    // The life test protects the 0 stored for a crash just above: without it, a bar at 0.6 would
    // put 3 stars back in the same frame.
    if (r.stars >= 0 && (!r.needsLife || lifes >= 1)) p.setInt(game::pref::star, r.stars);

    if (AudioSource* src = engineSource()) {
        const bool raceOn = driveScript && driveScript->raceOn;
        // The step is per frame, not per second: going from pitch 1 to 2 takes about 100 frames,
        // so the climb is faster at a higher frame rate.
        if (src->pitch <= 2.0f && raceOn) src->pitch += kPitchStep;
        if (src->pitch > 1.0f && !raceOn) src->pitch -= kPitchStep;
    }
}

// The flag drops before anything else can ask for a life, so several hits during one crash cost a
// single life. Running out is not handled here: gameCalculation() sees lifes at 0 and ends the
// run.
void HudCameraScript::consumeLife() {
    if (!consumeLifeFlag) return;
    playCrashSound();
    consumeLifeFlag = false;
    lifes -= 1;

    GameObject* counter = lifesNumber.get();
    if (!counter) {
        // Nothing to pulse: the next life may be taken once the pulse would have ended.
        callLater(1.2, [this] { setConsumeLifeFlag(); }, "setConsumeLifeFlag");
        return;
    }
    const float targets[] = {0.2f, 0.1f, 0.2f, 0.1f};
    // Four pulses of 0.3 seconds start at 0, 0.3, 0.6 and 0.9, so the last ends at 1.2, the same
    // wait as the branch without a counter. Only the last one reports back, to this object, where
    // the message handler is registered.
    for (int i = 0; i < 4; ++i) {
        TweenParams tp;
        tp.time = 0.3f;
        tp.delay = 0.3f * static_cast<float>(i);
        tp.ease = Ease::InBack;
        tp.loop = LoopMode::None;
        tp.z = false;
        if (i == 3) {
            tp.onComplete = "setConsumeLifeFlag";
            tp.completeTarget = Ref<GameObject>(gameObject());
        }
        engine().tweens().scale(counter, Vec3{targets[i], targets[i], 1}, tp);
    }
}

// Ends the run as a crash at once, however many lives are left.
void HudCameraScript::gameOverFunction() {
    gameOver = true;
    Prefs& p = engine().prefs();
    p.setInt(game::pref::Earning, 0);
    p.setInt(game::pref::Time, 0);
    p.setString(game::pref::GameOver, game::outcome::Crash);
    engine().loadScene(game::scene::GameOver);
}

// engineStart doubles as the guard: once it is 1, further calls return early and the start sound
// cannot play twice. Without a DriveScript nothing happens at all.
void HudCameraScript::startFunction() {
    DriveScript* ds = driveScript.get();
    if (!ds || ds->engineStart != 0) return;
    if (GameObject* help = startButtonHelp.get()) help->setActive(false);
    if (GameObject* btn = startButton.get())
        if (auto* sr = btn->getComponent<SpriteRenderer>())
            sr->sprite = engine().resources().texture(game::res::EngineOn);
    playBusStart();
    playBusSound();
    ds->engineStart = 1;
}

void HudCameraScript::playCrashSound() {
    GameObject* t = Truck.get();
    if (!t) return;
    // A separate source lets the crash play over the engine loop instead of replacing its clip.
    auto* src = t->addComponent<AudioSource>();
    src->playOnAwake = false;
    src->loop = false;
    src->clip = crashSoundClip;
    lifeLostSource_ = Ref<AudioSource>(src);
    if (crashSoundClip) src->play();
}

void HudCameraScript::playBusStart() {
    if (AudioSource* src = engineSource())
        if (busStartClip) src->playOneShot(busStartClip);
}

void HudCameraScript::playBusSound() {
    if (AudioSource* src = engineSource()) src->play();
}

void HudCameraScript::stopBusSound() {
    if (AudioSource* src = engineSource()) src->stop();
}

// Started by start() but sleeps 7 seconds first, so the skip offer appears only after the run is
// under way. The last level gets none, as there is no level after it to unlock.
Routine HudCameraScript::yesbutton() {
    co_await WaitSeconds{7.0};
    if (engine().prefs().getInt(game::pref::Level) != game::scene::kLastLevel) {
        if (auto tpl = engine().resources().objectTemplate(game::res::SkipLevelGamePlay)) {
            // In front of the HUD camera, like the rest of the HUD.
            Camera* cam = HudCamera.get();
            Transform* parent = cam ? cam->transform() : nullptr;
            // With a camera the offer hangs 4.5 units ahead of it as its child and so moves with
            // it; without one it is placed at the origin, unrotated and with no parent.
            const Vec3 at = parent ? parent->position() + parent->forward() * kHudDepth : Vec3{0};
            const Quat rot = parent ? parent->rotation() : Quat{1, 0, 0, 0};
            GameObject* made = engine().instantiate(*tpl, at, rot, parent);
            pointAtHudCamera(made);
            skiplevel = Ref<GameObject>(engine().find(game::objname::SkipLevelButton));
        }
    }
}

void HudCameraScript::pointAtHudCamera(GameObject* root) {
    // A resource cannot name the level's HUD camera: its buttons and anchors learn it here.
    if (!root || !HudCamera) return;
    for (auto* b : root->getComponentsInChildren<MenuButton>(true)) b->camera = HudCamera;
    for (auto* a : root->getComponentsInChildren<ScreenAnchor>(true)) a->camera = HudCamera;
}
