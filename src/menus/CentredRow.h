#pragma once
// A row of buttons that stays centred: the active ones among `items` are
// spaced `spacing` apart along x around `centre`, in their parent's space
// (the anchored position for canvas elements). A button that a screen hides
// (the results' next button after the last level) leaves no gap.
#include <vector>

#include "engine/core/Behaviour.h"

class CentredRow : public eng::Behaviour {
    HAULER_COMPONENT(CentredRow)
public:
    void reflect(eng::Reflector& r) override;
    void lateUpdate() override;

    std::vector<eng::Ref<eng::GameObject>> items;
    float spacing = 2.0f;
    float centre = 0.0f;

private:
    unsigned laidOut_ = ~0u;  // the active set last laid out, one bit an item
};
