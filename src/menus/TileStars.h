#pragma once
// The row of stars on a level tile: the best stars earned on that level,
// filled stars shown over the empty slots.
#include <vector>

#include "engine/core/Behaviour.h"

class TileStars : public eng::Behaviour {
    HAULER_COMPONENT(TileStars)
public:
    void reflect(eng::Reflector& r) override;
    void start() override;

    int level = 1;
    std::vector<eng::Ref<eng::GameObject>> stars;  // the filled stars, left to right
};
