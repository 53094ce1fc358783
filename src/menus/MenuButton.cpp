/*
 * Turns a sprite object into a button that looks pressed while held and acts on release. start()
 * records the normal sprite, colour and scale, from which setPressed() builds the pressed look and
 * to which it returns. On a release over the object, update() sends the onClick messages in order
 * and then clicks the UIButton component, if there is one.
 */
#include "menus/MenuButton.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "menus/PointerHit.h"

void MenuButton::reflect(eng::Reflector& r) {
    r.field("camera", camera);
    r.field("pressedSprite", pressedSprite);
    r.field("pressedTint", pressedTint);
    r.field("pressedScale", pressedScale);
    r.field("onClick", onClick);
}

void MenuButton::start() {
    normalScale_ = transform()->localScale();
    if (auto* sr = getComponent<eng::SpriteRenderer>()) {
        normalSprite_ = sr->sprite;
        normalColor_ = sr->color;
    }
}

bool MenuButton::overMe() {
    eng::Camera* cam = camera ? camera.get() : engine().mainCamera();
    eng::RaycastHit hit;
    // The cast yields one object, so if it meets another collider instead, this button does not
    // count as hit.
    return menus::castPointer(engine(), cam, hit) && hit.gameObject == gameObject();
}

void MenuButton::setPressed(bool on) {
    // update() calls this every frame, so only a real change may touch the sprite and scale.
    if (on == pressed_) return;
    pressed_ = on;
    if (auto* sr = getComponent<eng::SpriteRenderer>()) {
        // A pressed sprite takes the place of the tint. Without one, the channels are multiplied:
        // 0.8 with a tint of 0.5 gives 0.4.
        if (on && pressedSprite) sr->sprite = pressedSprite;
        else if (on) sr->color = eng::Color{normalColor_.r * pressedTint.r, normalColor_.g * pressedTint.g,
                                            normalColor_.b * pressedTint.b, normalColor_.a * pressedTint.a};
        else {
            sr->sprite = normalSprite_;
            sr->color = normalColor_;
        }
    }
    // Scales from the stored size, not the current one, so repeated presses do not add up.
    transform()->setLocalScale(on ? normalScale_ * pressedScale : normalScale_);
}

void MenuButton::update() {
    auto& in = engine().input();
    // Set by a press anywhere, so a finger sliding onto the button also makes it look pressed.
    if (in.primaryDown()) captured_ = true;
    if (in.primaryUp()) {
        // Tested before the look is reset, because the reset changes the scale and could change
        // what the pointer hits.
        const bool release = overMe();
        setPressed(false);
        captured_ = false;
        if (!release) return;
        // Copies: a handler may change the bindings or load a scene.
        const std::vector<eng::ButtonBinding> bindings = onClick;
        for (const auto& b : bindings) {
            eng::GameObject* target = b.target.get();
            if (!target || b.message.empty()) continue;
            target->sendMessage(b.message, b.hasArg ? eng::MsgArg{b.arg} : eng::MsgArg{});
        }
        if (auto* ui = getComponent<eng::UIButton>()) ui->click();
        return;
    }
    setPressed(captured_ && in.primaryHeld() && overMe());
}

void MenuButton::onDisable() {
    // A button hidden while held comes back unpressed.
    setPressed(false);
    // Without this, a button shown again during the same hold would look pressed at once.
    captured_ = false;
}
