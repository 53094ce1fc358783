#pragma once
// The accelerator pedal: a press puts the HUD's gear direction into the
// throttle and sets the drive state.
#include "controls/PedalBase.h"

class touchrace : public PedalBase {
    HAULER_COMPONENT(touchrace)
protected:
    void pressed(DriveScript& ds) override;
};
