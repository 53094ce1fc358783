#pragma once
// Shared by the garage layouts: the browse arrows and the one-visible list.
#include <vector>

#include "engine/core/Object.h"

namespace garage {

// Applied in this order, so with min == max the left arrow ends up shown.
void setLeftRightButtons(eng::GameObject* left, eng::GameObject* right, int number, int min, int max);
void deactivateAll(const std::vector<eng::Ref<eng::GameObject>>& list);
void activateAt(const std::vector<eng::Ref<eng::GameObject>>& list, int index);
// Hides every entry, then shows the one at index (if it is in the list).
inline void showOnly(const std::vector<eng::Ref<eng::GameObject>>& list, int index) {
    deactivateAll(list);
    activateAt(list, index);
}

}  // namespace garage
