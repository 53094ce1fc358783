/*
 * Spaces the active items evenly about a centre, redoing the work only when the set of active ones
 * changes.
 */
#include "menus/CentredRow.h"

#include "engine/core/Components.h"
#include "engine/core/Reflect.h"

void CentredRow::reflect(eng::Reflector& r) {
    r.field("items", items);
    r.field("spacing", spacing);
    r.field("centre", centre);
}

void CentredRow::lateUpdate() {
    unsigned active = 0;
    int n = 0;
    // One bit per item limits the row to 32; later items are not moved.
    for (size_t i = 0; i < items.size() && i < 32; ++i)
        if (items[i] && items[i]->activeSelf()) {
            active |= 1u << i;
            ++n;
        }
    if (active == laidOut_) return;
    laidOut_ = active;
    int k = 0;
    for (size_t i = 0; i < items.size() && i < 32; ++i) {
        if (!(active & (1u << i))) continue;
        // With spacing 2 and centre 0, three items land at -2, 0 and 2, two at -1 and 1.
        const float x = centre + spacing * ((float)k++ - 0.5f * (float)(n - 1));
        eng::GameObject* o = items[i].get();
        if (auto* rect = o->getComponent<eng::UIRect>()) {
            rect->anchoredPosition.x = x;
        } else {
            eng::Vec3 p = o->transform()->localPosition();
            p.x = x;
            o->transform()->setLocalPosition(p);
        }
    }
}
