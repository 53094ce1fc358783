/*
 * Sets the browse arrows from a position in a range and switches list entries on or off, skipping
 * empty references.
 */
#include "garage/ListHelpers.h"

namespace garage {

void setLeftRightButtons(eng::GameObject* left, eng::GameObject* right, int number, int min, int max) {
    auto set = [](eng::GameObject* o, bool on) {
        if (o) o->setActive(on);
    };
    if (number != min && number != max) {
        set(right, true);
        set(left, true);
    }
    // For a range of 0 to 5, 0 shows only the right arrow, 5 only the left, and 3 both.
    if (number == min) {
        set(left, false);
        set(right, true);
    }
    if (number == max) {
        set(right, false);
        set(left, true);
    }
}

void deactivateAll(const std::vector<eng::Ref<eng::GameObject>>& list) {
    for (auto& o : list)
        if (o) o->setActive(false);
}

void activateAt(const std::vector<eng::Ref<eng::GameObject>>& list, int index) {
    // An index outside the list is ignored, so showOnly with -1 leaves everything hidden.
    if (index < 0 || index >= (int)list.size()) return;
    if (auto* o = list[index].get()) o->setActive(true);
}

}  // namespace garage
