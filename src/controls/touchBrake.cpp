/*
 * Forwards a pedal press to applyBreak on the given DriveScript.
 */
#include "controls/touchBrake.h"

#include "vehicle/DriveScript.h"

void touchBrake::pressed(DriveScript& ds) { ds.applyBreak(); }
