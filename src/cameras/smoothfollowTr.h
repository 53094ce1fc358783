#pragma once
// The top-down map view: stands high above the object tagged "mapView".
#include "cameras/FollowCamera.h"

class smoothfollowTr : public FollowCamera {
    HAULER_COMPONENT(smoothfollowTr)
public:
    void lateUpdate() override;
};
