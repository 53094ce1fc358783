/*
 * Runs the results screen made of sprites and text meshes. start() adds the earnings to the total,
 * fills the texts, resets the time scale and shows the outcome panel; unlocking and the rating
 * dialog follow only for a completed level. From then on update() passes pointer releases to
 * buttonFunctions(), watches the back key and polls the star preference, starting the star
 * routines when it holds 1 to 3. The level to play travels between scenes in the Level preference.
 */
#include "menus/GameOverScript.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"
#include "menus/MenuTween.h"
#include "menus/PointerHit.h"
#include "menus/StoreLink.h"

namespace results {
std::string timeText(int seconds) { return " " + std::to_string(seconds) + " s"; }
std::string cashText(int cash) { return " $ " + std::to_string(cash); }
}  // namespace results

namespace {
void setText(const eng::Ref<eng::GameObject>& obj, const std::string& text) {
    // A missing object, or one without a TextMesh, is skipped, so a layout may leave a text out.
    if (!obj) return;
    if (auto* tm = obj->getComponent<eng::TextMesh>()) tm->text = text;
}
void setActive(const eng::Ref<eng::GameObject>& obj, bool on) {
    if (obj) obj->setActive(on);
}
}  // namespace

void GameOverScript::reflect(eng::Reflector& r) {
    r.field("crash", crash);
    r.field("timeUp", timeUp);
    r.field("levelComplete", levelComplete);
    r.field("restartButton", restartButton);
    r.field("mainMenuButton", mainMenuButton);
    r.field("nextButton", nextButton);
    r.field("loading", loading);
    r.field("levelTxt", levelTxt);
    r.field("timeTxt", timeTxt);
    r.field("earningTxt", earningTxt);
    r.field("totalEarningTxt", totalEarningTxt);
    r.field("dialog", dialog);
    r.field("dialogYesButton", dialogYesButton);
    r.field("dialogNoButton", dialogNoButton);
    r.field("close", close);
    r.field("star1", star1);
    r.field("star2", star2);
    r.field("star3", star3);
    r.field("levelCompleteClip", levelCompleteClip);
    r.field("gameOverClip", gameOverClip);
}

void GameOverScript::playOnce(const std::shared_ptr<eng::AudioClip>& clip) {
    source_ = gameObject()->addComponent<eng::AudioSource>();
    source_->playOnAwake = false;
    source_->loop = false;
    source_->clip = clip;
    source_->play();
}

void GameOverScript::start() {
    using namespace game;
    auto& e = engine();
    auto& prefs = e.prefs();
    // Worked out before the texts are filled, so the total shown already includes this run: 500
    // stored plus 150 earned reads " $ 650".
    const int total = prefs.getInt(pref::TotalEarning) + prefs.getInt(pref::Earning);
    prefs.setInt(pref::TotalEarning, total);

    const int level = prefs.getInt(pref::Level);
    setText(levelTxt, std::to_string(level));
    setText(timeTxt, results::timeText(prefs.getInt(pref::Time)));
    setText(earningTxt, results::cashText(prefs.getInt(pref::Earning)));
    setText(totalEarningTxt, results::cashText(total));

    // The level may have slowed or stopped time.
    e.setTimeScale(1);
    // The stars start hidden whatever the scene has set; the routines started from update() bring
    // them back one by one.
    setActive(star1, false);
    setActive(star2, false);
    setActive(star3, false);

    const std::string outcome = prefs.getString(pref::GameOver);
    if (outcome == outcome::TimeUp) {
        playOnce(gameOverClip);
        setActive(timeUp, true);
    }
    if (outcome == outcome::Crash) {
        playOnce(gameOverClip);
        setActive(crash, true);
    }
    // Everything below belongs to a completed level. The total and the texts above are already
    // done for the other outcomes.
    if (outcome != outcome::LevelComplete) return;

    // The limit rises only when the level just played is the newest open one: level 4 with 4
    // unlocked stores 5, but replaying 2 leaves 4.
    if (prefs.getInt(pref::UnlockedLevel) == level) prefs.setInt(pref::UnlockedLevel, level + 1);
    playOnce(levelCompleteClip);
    // The dialog slides in after each completed level while RateUs is 0. Yes stores 1 and ends
    // that; No and close only slide it away, so it returns next time.
    if (prefs.getInt(pref::RateUs) == 0) menus::tweenY(e, dialog.get(), kDialogShownY, eng::Ease::OutBack);
    if (level < scene::kLastLevel) {
        setActive(nextButton, true);
        setActive(levelComplete, true);
    }
    // The last level shows its panel without a next button, as there is no level after it.
    if (level == scene::kLastLevel) {
        setActive(levelComplete, true);
        setActive(nextButton, false);
    }
}

void GameOverScript::update() {
    auto& e = engine();
    // The hit member carries the object found under the pointer from this test to
    // buttonFunctions().
    if (menus::releasedOverCollider(e, e.mainCamera(), hit)) buttonFunctions(hit);
    if (back_.pressed(e.input())) {
        setActive(loading, true);
        e.loadScene(game::scene::MainMenu);
    }

    auto& prefs = e.prefs();
    // Read every frame rather than once in start(), so a count stored later is still picked up.
    const int stars = prefs.getInt(game::pref::star);
    switch (stars) {
        case 0:
            setActive(star3, false);
            setActive(star2, false);
            setActive(star1, false);
            break;
        case 1:
        case 2:
        case 3:
            // All routines for the count start in the same frame, and their waits run side by
            // side, not one after another. A count of 3 shows the stars after 0.8, 1.5 and 2.0
            // seconds; a count of 2 starts only the first two.
            e.log().info(std::to_string(stars));
            startRoutine("pause_star", pause_star());
            if (stars >= 2) startRoutine("pause_star1", pause_star1());
            if (stars >= 3) startRoutine("pause_star2", pause_star2());
            // Overwrites the count with a marker that lands in the default branch, so the next
            // frame does not start the routines again. The marker must therefore stay outside 0 to
            // 3.
            prefs.setInt(game::pref::star, kStarsStarted);
            break;
        default:
            break;
    }
}

eng::Routine GameOverScript::pause_star() {
    co_await eng::WaitSeconds{0.8};
    setActive(star1, true);
    engine().log().info("starts");
    stopRoutines("pause_star");
}
eng::Routine GameOverScript::pause_star1() {
    co_await eng::WaitSeconds{1.5};
    setActive(star2, true);
    engine().log().info("starts1");
    stopRoutines("pause_star1");
}
eng::Routine GameOverScript::pause_star2() {
    co_await eng::WaitSeconds{2.0};
    setActive(star3, true);
    engine().log().info("starts2");
    stopRoutines("pause_star2");
}

void GameOverScript::slideDialogOut() {
    // The dialog is only moved down from y 0 to -5; it stays active, so a later tween can bring it
    // back.
    menus::tweenY(engine(), dialog.get(), kDialogHiddenY, eng::Ease::InBack);
}

void GameOverScript::buttonFunctions(const eng::RaycastHit& mhit) {
    using namespace game;
    auto& e = engine();
    auto& prefs = e.prefs();
    if (menus::hitIs(mhit, restartButton.get())) {
        setActive(loading, true);
        e.loadScene(scene::levelSceneName(prefs.getInt(pref::Level)));
    }
    if (menus::hitIs(mhit, mainMenuButton.get())) {
        setActive(loading, true);
        e.loadScene(scene::MainMenu);
    }
    // The level is checked as well as the hit, so Level cannot go past the last one from here.
    if (menus::hitIs(mhit, nextButton.get()) && prefs.getInt(pref::Level) < scene::kLastLevel) {
        setActive(loading, true);
        const int next = prefs.getInt(pref::Level) + 1;
        // Stored before loading, so the preference agrees with the scene: from level 3 it becomes
        // 4 and the scene of level 4 is asked for.
        prefs.setInt(pref::Level, next);
        e.loadScene(scene::levelSceneName(next));
    }
    if (menus::hitIs(mhit, dialogYesButton.get())) {
        menus::openStorePage(e);
        // Set as soon as the store page has been asked for; whether a rating was given is not
        // known here.
        prefs.setInt(pref::RateUs, 1);
        slideDialogOut();
    }
    if (menus::hitIs(mhit, dialogNoButton.get())) slideDialogOut();
    if (menus::hitIs(mhit, close.get())) slideDialogOut();
}

// The scene asked for did not load: the overlay goes so the buttons answer again.
void GameOverScript::onSceneLoadFailed(const std::string&) {
    if (loading) loading->setActive(false);
}
