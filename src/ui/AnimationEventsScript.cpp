/*
 * Maps two named messages to switching the progress bar object on and off; an empty reference is
 * ignored.
 */
#include "ui/AnimationEventsScript.h"

#include "engine/core/Reflect.h"

AnimationEventsScript::AnimationEventsScript() {
    // The names are the link to the sender, so renaming one here breaks its event.
    onMessage("showProgressBar", [this] { showProgressBar(); });
    onMessage("hideProgressBar", [this] { hideProgressBar(); });
}

void AnimationEventsScript::reflect(eng::Reflector& r) { r.field("progressBar", progressBar); }

void AnimationEventsScript::showProgressBar() {
    if (eng::GameObject* p = progressBar.get()) p->setActive(true);
}

void AnimationEventsScript::hideProgressBar() {
    if (eng::GameObject* p = progressBar.get()) p->setActive(false);
}
