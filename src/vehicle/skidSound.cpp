/*
 * Exposes two of the emitter's running values beside the shared skid settings.
 */
#include "vehicle/skidSound.h"

#include "engine/core/Reflect.h"

void skidSound::reflect(eng::Reflector& r) {
    r.field("currentFrictionValue", currentFrictionValue);
    r.field("soundWait", soundWait);
    reflectShared(r);
}
