#pragma once
// Dialog slides and strip scrolls: one world axis of an object's position
// over a time with an ease curve, no loop, no delay.
#include "engine/core/Tween.h"

namespace eng { class Engine; class GameObject; }

namespace menus {

// Moves the world position's y (x) to `to`; the other axes stay. Null does nothing.
void tweenY(eng::Engine& e, eng::GameObject* obj, float to, eng::Ease ease, float time = 1.0f);
void tweenX(eng::Engine& e, eng::GameObject* obj, float to, eng::Ease ease, float time = 1.0f);

}  // namespace menus
