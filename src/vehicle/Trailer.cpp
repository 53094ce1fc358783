#include "vehicle/Trailer.h"

#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"

void Trailer::reflect(eng::Reflector& r) { r.field("centerOfMass", centerOfMass); }

// Every frame, not once: the body recomputes it when its colliders change.
void Trailer::update() {
    if (eng::Rigidbody* rb = getComponent<eng::Rigidbody>()) rb->setCenterOfMass(centerOfMass);
}
