#pragma once
// A plain chooser without prices or locks; select goes on to level
// selection, or straight into free mode when "Level" is 0.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"

class VehicleSelection : public eng::Behaviour {
    HAULER_COMPONENT(VehicleSelection)
public:
    void reflect(eng::Reflector& r) override;
    void update() override;
    void buttonFunctions(const eng::RaycastHit& mhit);
    void setLeftRightButtons(int number, int min, int max);

    eng::Ref<eng::Camera> HudCamera;
    eng::Ref<eng::GameObject> leftButton, rightButton, backButton, selectButton;
    std::vector<eng::Ref<eng::GameObject>> List;
    int selectedBus = 0;
    std::shared_ptr<eng::AudioClip> selectSound, clickSound;

private:
    eng::RaycastHit hit;
    eng::Ray myRay;
};
