#pragma once
// The skip offer of a level: its button stops time and opens a confirmation
// dialog; yes counts the level as passed for unlocking and goes to the
// results screen without reward, no closes the dialog and lets time run.
#include "engine/core/Behaviour.h"

class SkipLevelController : public eng::Behaviour {
    HAULER_COMPONENT(SkipLevelController)
public:
    eng::Ref<eng::GameObject> skipLevelDialog;

    SkipLevelController();
    void reflect(eng::Reflector& r) override;

    void skipLevelButton();
    void skipLevelDialogYesButton();
    void skipLevelDialogNoButton();
};
