#pragma once
// Level selection with tiles on two pages: an open tile starts its level 2 s
// after the tap, a locked one slides the lock dialog in.
#include <vector>

#include "engine/core/Behaviour.h"
#include "menus/BackKey.h"
#include "engine/core/Physics.h"

class LevelSelection : public eng::Behaviour {
    HAULER_COMPONENT(LevelSelection)
public:
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onSceneLoadFailed(const std::string& scene) override;

    void unlockLevels(int num);
    void buttonUpFunction(const eng::RaycastHit& mhit);
    void setButtons();
    void setLevelDefault();

    std::vector<eng::Ref<eng::GameObject>> Levels;
    eng::Ref<eng::GameObject> page1, page2;
    eng::Ref<eng::GameObject> leftButton, rightButton;
    eng::Ref<eng::GameObject> backButton, nextButton;
    eng::Ref<eng::GameObject> loading;
    eng::Ref<eng::GameObject> lockDialog, lockDialogOkButton;
    int pageNo = 1;
    int levelNum = 1;
    int unlockLevelNum = 0;
    eng::RaycastHit hit;

    static constexpr double kStartDelay = 2.0;
    static constexpr float kDialogShownY = 0.0f;
    static constexpr float kDialogHiddenY = -6.0f;

private:
    menus::BackKey back_;
    eng::Routine wait();
    void slideLockDialogIn();
    void slideLockDialogOut();
};
