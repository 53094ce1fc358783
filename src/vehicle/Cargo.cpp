/*
 * Turns a contact with a named ground surface into the end of the run. The start hook hides the
 * crash indicator and looks up the HUD; the contact shows the indicator and starts the routine
 * that reports to the HUD after a delay.
 */
#include "vehicle/Cargo.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/SceneContract.h"
#include "level/HudCameraScript.h"

using namespace eng;

void Cargo::reflect(Reflector& r) {
    r.field("crash", crash);
    r.field("hudCameraObj", hudCameraObj);
    r.field("hudScript", hudScript);
}

void Cargo::start() {
    if (GameObject* c = crash.get()) c->setActive(false);
    GameObject* hud = engine().find(game::objname::HudCamera);
    // Replaces whatever the scene data supplied, with null if the HUD is not found.
    hudCameraObj = Ref<GameObject>(hud);
    hudScript = Ref<HudCameraScript>(hud ? hud->getComponent<HudCameraScript>() : nullptr);
}

bool Cargo::isGround(const std::string& name) {
    namespace n = game::objname;
    return name == n::Hardle || name == n::Mountain || name == n::Road || name == n::Bridge || name == n::Ground;
}

// Told apart by the name of the collider's own object, not its tag: a road
// piece is named "Road" whatever it is tagged.
void Cargo::onCollisionEnter(const Collision& c) {
    // The object owning the touched collider comes first, so a child piece is judged by its own
    // name.
    const GameObject* other = c.colliderObject ? c.colliderObject : c.gameObject;
    if (!other || !isGround(other->name)) return;
    if (GameObject* ind = crash.get()) ind->setActive(true);
    startRoutine("waitJgr", waitJgr());
}

Routine Cargo::waitJgr() {
    co_await WaitSeconds{1.0};
    if (HudCameraScript* hud = hudScript.get()) hud->gameOverFunction();
}
