#pragma once
// The brake pedal: a press applies the truck's brake.
#include "controls/PedalBase.h"

class touchBrake : public PedalBase {
    HAULER_COMPONENT(touchBrake)
protected:
    void pressed(DriveScript& ds) override;
};
