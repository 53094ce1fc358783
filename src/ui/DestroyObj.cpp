/*
 * Adds up frame times and destroys the object in the first update where the sum reaches the limit;
 * a limit of zero means the first update.
 */
#include "ui/DestroyObj.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

void DestroyObj::reflect(eng::Reflector& r) { r.field("destroyAfter", destroyAfter); }

void DestroyObj::update() {
    timer += engine().deltaTime();
    if (timer >= destroyAfter) engine().destroy(gameObject());
}
