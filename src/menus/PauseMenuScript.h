#pragma once
// The pause menu inside a level: resume, restart the level or go back to the
// main menu; each first sets the time scale back to 1. Its buttons act on press.
#include "engine/core/Behaviour.h"
#include "engine/core/Physics.h"

namespace eng { class Camera; }
class HudCameraScript;

class PauseMenuScript : public eng::Behaviour {
    HAULER_COMPONENT(PauseMenuScript)
public:
    eng::Ref<eng::Camera> HudCamera;
    eng::Ref<HudCameraScript> hudScript;
    eng::Ref<eng::GameObject> Loading;
    eng::Ref<eng::GameObject> mainMenuButton, restartButton, resumeButton;
    eng::RaycastHit hit;

    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void buttonFunctions(const eng::RaycastHit& mhit);

    static constexpr double kRestartDelay = 2.0;

private:
    eng::Routine wait();
};
