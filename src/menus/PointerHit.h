#pragma once
// The menus find their buttons by casting a ray from a camera through the
// primary pointer; a button acts in the frame the pointer is released over it.
#include "engine/core/Physics.h"

namespace eng { class Engine; class Camera; class GameObject; }

namespace menus {

// Casts the ray every frame (no distance limit); true when it hit a collider.
bool castPointer(eng::Engine& e, const eng::Camera* cam, eng::RaycastHit& hit);
// For a frame whose pointer neither went down nor up, when only that acts:
// the world is left as castPointer would leave it, without the ray.
void passPointer(eng::Engine& e, const eng::Camera* cam);
// True when the ray hit a collider and the primary pointer went up this frame.
bool releasedOverCollider(eng::Engine& e, const eng::Camera* cam, eng::RaycastHit& hit);
// The hit collider's own scene object is exactly `obj` (never true for null).
bool hitIs(const eng::RaycastHit& hit, const eng::GameObject* obj);

}  // namespace menus
