#pragma once
#include "engine/core/Behaviour.h"

// Starts the publisher bridge and asks for its banner; its button quits.
class SdkInit : public eng::Behaviour {
    HAULER_COMPONENT(SdkInit)
public:
    eng::Ref<eng::GameObject> moreGameButton;

    SdkInit();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void ExitGame();
};
