#pragma once
// A button sprite's pressed look: the pressed sprite while the primary
// pointer goes down on the button, the normal sprite again once the pointer
// is lifted anywhere. What the button does belongs to the screen's behaviour.
#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Physics.h"

namespace eng { class Camera; }

class PressLook : public eng::Behaviour {
public:
    std::shared_ptr<eng::Texture> normalBtnSprite, pressBtnSprite;
    eng::RaycastHit hit;

    void reflect(eng::Reflector& r) override;
    void update() override;

protected:
    virtual eng::Camera* rayCamera() const = 0;
};
