#pragma once
// The look and feel of a menu button made of a sprite and a collider: while
// the primary pointer is held over it, it shows its pressed sprite (or a
// darker tint) slightly smaller; released over it, it calls its bound named
// messages and clicks a UI button on the same object, if there is one.
// The screen behaviours find these buttons by their own ray casts; this only
// adds the feedback and the bindings.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Components.h"

class MenuButton : public eng::Behaviour {
    HAULER_COMPONENT(MenuButton)
public:
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onDisable() override;

    eng::Ref<eng::Camera> camera;  // empty: the scene's main camera
    std::shared_ptr<eng::Texture> pressedSprite;
    eng::Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    float pressedScale = 0.94f;
    std::vector<eng::ButtonBinding> onClick;

    bool pressed() const { return pressed_; }

private:
    void setPressed(bool on);
    bool overMe();
    std::shared_ptr<eng::Texture> normalSprite_;
    eng::Color normalColor_{1, 1, 1, 1};
    eng::Vec3 normalScale_{1, 1, 1};
    bool pressed_ = false;
    bool captured_ = false;
};
