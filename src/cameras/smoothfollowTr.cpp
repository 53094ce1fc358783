/*
 * Follows the mapView object, then sets distance 0 and height 80 for later steps.
 */
#include "cameras/smoothfollowTr.h"

#include "engine/core/Engine.h"
#include "game/SceneContract.h"

void smoothfollowTr::lateUpdate() {
    if (!findTarget(game::tag::mapView)) return;
    followStep(engine().deltaTime());
    distance = 0;
    height = 80;
    side = 0;
}
