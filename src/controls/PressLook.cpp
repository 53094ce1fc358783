/*
 * Swaps a button's sprite with the primary pointer. Without a press it just forwards the pointer
 * through passPointer; a press is ray-cast and counts when it hits this object.
 */
#include "controls/PressLook.h"

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "menus/PointerHit.h"

using namespace eng;

void PressLook::reflect(Reflector& r) {
    r.field("normalBtnSprite", normalBtnSprite);
    r.field("pressBtnSprite", pressBtnSprite);
}

void PressLook::update() {
    Input& in = engine().input();
    auto* sr = getComponent<SpriteRenderer>();
    if (!in.primaryDown()) menus::passPointer(engine(), rayCamera());
    else if (menus::castPointer(engine(), rayCamera(), hit) && hit.gameObject == gameObject())
        if (sr) sr->sprite = pressBtnSprite;
    // Checked last, so the normal sprite wins if press and release come in one frame.
    if (in.primaryUp() && sr) sr->sprite = normalBtnSprite;
}
