#pragma once
// Receives the animation events that show and hide a progress bar.
#include "engine/core/Behaviour.h"

class AnimationEventsScript : public eng::Behaviour {
    HAULER_COMPONENT(AnimationEventsScript)
public:
    eng::Ref<eng::GameObject> progressBar;

    AnimationEventsScript();
    void reflect(eng::Reflector& r) override;
    void showProgressBar();
    void hideProgressBar();
};
