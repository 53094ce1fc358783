/*
 * Turns physics settings into component objects that the piece builders attach with addComp().
 * Flags are written only when they are on; numbers go through unrounded and unchecked, so the
 * caller must supply usable values.
 */
#pragma once
// Physics components as scene data.
#include "Json.h"

namespace lv {

// No size is written here, so the pieces put this on a node whose scale is the size of the box.
inline J boxCollider(bool trigger = false) {
    J c{{"type", "BoxCollider"}};
    if (trigger) c["isTrigger"] = true;
    return c;
}

inline J rigidbody(double mass, double drag, double angularDrag, bool interpolate) {
    J c{{"type", "Rigidbody"}, {"mass", mass}, {"drag", drag}, {"angularDrag", angularDrag}};
    if (interpolate) c["interpolate"] = true;
    return c;
}

// The trailer derives its spring from the load: 1400 kg on four wheels with 0.04 of sag gives 1400
// * 9.81 / 4 / 0.04, about 85838.
struct WheelSpec {
    double radius = 0.45;
    double mass = 40;
    double suspensionDistance = 0.22;
    double targetPosition = 0.5;
    double spring = 60000;
    double damper = 6000;
    double motorGain = 1;
    double brakeGain = 1;
    double forwardStiffness = 1;
    double sidewaysStiffness = 1;
};

inline J wheelCollider(const WheelSpec& w) {
    return J{{"type", "WheelCollider"},
             {"radius", w.radius},
             {"mass", w.mass},
             {"suspensionDistance", w.suspensionDistance},
             {"suspensionSpring", J{{"spring", w.spring}, {"damper", w.damper}, {"targetPosition", w.targetPosition}}},
             {"motorTorqueGain", w.motorGain},
             {"brakeTorqueGain", w.brakeGain},
             {"forwardFriction", J{{"stiffness", w.forwardStiffness}}},
             {"sidewaysFriction", J{{"stiffness", w.sidewaysStiffness}}}};
}

}  // namespace lv
