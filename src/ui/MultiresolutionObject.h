#pragma once
// Like Multires, with the design size public and a position stretch that a
// scene may bind for any other object.
#include "engine/core/Behaviour.h"

namespace eng { class SpriteRenderer; }

class MultiresolutionObject : public eng::Behaviour {
    HAULER_COMPONENT(MultiresolutionObject)
public:
    MultiresolutionObject();
    void reflect(eng::Reflector& r) override;
    void start() override;
    // Stretches obj's local position x by the aspect factor. Scenes bind it
    // by message with the object's name.
    void MultiScaleX(eng::GameObject* obj);

    float x = 800;
    float y = 480;

private:
    eng::SpriteRenderer* render = nullptr;
};
