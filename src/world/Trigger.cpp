/*
 * Switches itself off when entered and advances the Targets component that start() found on the
 * tagged HUD camera.
 */
#include "world/Trigger.h"

#include "engine/core/Engine.h"
#include "game/SceneContract.h"
#include "world/Targets.h"

using namespace eng;

// Found by tag, not by name.
void Trigger::start() {
    GameObject* hud = engine().findWithTag(game::tag::HudCamera);
    hudCamera = Ref<GameObject>(hud);
    targetScriptobj = Ref<Targets>(hud ? hud->getComponent<Targets>() : nullptr);
}

void Trigger::onTriggerEnter(Collider*) {
    // The volume goes off even when no Targets was found.
    gameObject()->setActive(false);
    if (Targets* t = targetScriptobj.get()) {
        t->count += 1;
        t->nexttarget();
    }
}
