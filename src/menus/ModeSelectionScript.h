/*
 * Declares the mode screen's behaviour: update() fills `hit` from the pointer, and btnFunctions()
 * compares it with the three button references.
 */
#pragma once
// Career or free mode, then the garage.
#include "engine/core/Behaviour.h"
#include "engine/core/Physics.h"

class ModeSelectionScript : public eng::Behaviour {
    HAULER_COMPONENT(ModeSelectionScript)
public:
    void reflect(eng::Reflector& r) override;
    void update() override;
    void btnFunctions(const eng::RaycastHit& mhit);

    eng::Ref<eng::GameObject> carrerButton, freemodeButton, backButton;
    eng::RaycastHit hit;
};
