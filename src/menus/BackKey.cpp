/*
 * Latches the Escape press until its release; both falling within one frame still count.
 */
#include "menus/BackKey.h"

#include "engine/core/Input.h"

namespace menus {

bool BackKey::pressed(const eng::Input& in) {
    if (in.getKeyDown(eng::key::Escape)) down_ = true;
    if (!down_ || !in.getKeyUp(eng::key::Escape)) return false;
    down_ = false;
    return true;
}

}  // namespace menus
