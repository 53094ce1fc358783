#pragma once
// Data components whose state lives in core; the renderer draws them and the
// audio backend plays them. Headless runs keep and dump the same state.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Object.h"
#include "engine/core/Physics.h"

namespace eng {

class Reflector;

class Camera final : public Component {
    HAULER_COMPONENT(Camera)
public:
    enum class Clear { Skybox = 0, SolidColor = 1, Depth = 2, Nothing = 3 };
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height, world units
    float fieldOfView = 60;      // vertical, degrees
    float nearClip = 0.3f, farClip = 1000;
    float depth = 0;
    Clear clearFlags = Clear::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    int cullingMask = -1;
    Rect viewport{0, 0, 1, 1};  // normalised
    bool isMain = false;        // "main" flag

    void reflect(Reflector& r) override;

    // Pixel rectangle on the current screen.
    Rect pixelRect() const;
    float aspect() const;
    Mat4 viewMatrix() const;        // world to camera (camera looks along +z)
    Mat4 projectionMatrix() const;  // camera to clip, GL depth range
    // Ray through a point in pointer coordinates (origin bottom-left).
    Ray screenPointToRay(Vec2 screenPoint) const;
    Vec3 worldToScreenPoint(Vec3 world) const;  // z = distance along view
    Vec3 screenToWorldPoint(Vec3 screen) const;  // z = distance along view
    Vec3 viewportToWorldPoint(Vec3 vp) const;
};

struct Material {
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> texture;
    Vec2 tiling{1, 1};
    Color emission{0, 0, 0, 1};
    bool transparent = false;
    bool unlit = false;
    void reflect(Reflector& r);
};

class MeshFilter final : public Component {
    HAULER_COMPONENT(MeshFilter)
public:
    std::shared_ptr<Mesh> mesh;
    void reflect(Reflector& r) override;
    // Replaces the mesh and tells the renderer (a still object may be batched).
    void setMesh(std::shared_ptr<Mesh> m);
};

class MeshRenderer final : public Component {
    HAULER_COMPONENT(MeshRenderer)
public:
    void onEnable() override;
    void onDisable() override;
    std::vector<Material> materials{Material{}};
    bool castShadows = true;
    void reflect(Reflector& r) override;
    // The first, created when absent. Asking for it to write counts as a
    // change of look: a still mesh leaves its static batch.
    Material& material();
    // Tells the renderer the materials changed (after writing `materials`).
    void markChanged();
};

class Light final : public Component {
    HAULER_COMPONENT(Light)
public:
    void onEnable() override;
    void onDisable() override;
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    bool shadows = true;
    void reflect(Reflector& r) override;
};

// Scene-wide look: ambient light, sky gradient, fog.
class RenderSettings final : public Component {
    HAULER_COMPONENT(RenderSettings)
public:
    void onEnable() override;
    void onDisable() override;
    Color ambient{0.45f, 0.42f, 0.4f, 1};
    Color skyHorizon{0.68f, 0.84f, 0.96f, 1};
    Color skyTop{0.25f, 0.48f, 0.85f, 1};
    Color fogColor{0.75f, 0.85f, 0.95f, 1};
    float fogStart = 120, fogEnd = 450;
    bool fog = true;
    void reflect(Reflector& r) override;
};

class SpriteRenderer final : public Component {
    HAULER_COMPONENT(SpriteRenderer)
public:
    void onEnable() override;
    void onDisable() override;
    std::shared_ptr<Texture> sprite;
    Color color{1, 1, 1, 1};
    int sortingOrder = 0;
    bool flipX = false, flipY = false;
    void reflect(Reflector& r) override;
    // World-space size of the sprite before the transform's scale.
    Vec2 size() const;
};

class TextMesh final : public Component {
    HAULER_COMPONENT(TextMesh)
public:
    void onEnable() override;
    void onDisable() override;
    enum class Anchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
    std::string text;
    int fontSize = 48;
    float characterSize = 0.1f;  // world units per font-size unit / 10
    Color color{1, 1, 1, 1};
    Anchor anchor = Anchor::MiddleCenter;
    bool bold = true;
    void reflect(Reflector& r) override;
};

class AudioSource final : public Component {
    HAULER_COMPONENT(AudioSource)
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    bool spatial = false;  // non-positional unless the scene says so
    void reflect(Reflector& r) override;

    void play();
    void stop();
    void pause();
    void playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);
    bool isPlaying() const { return playing_; }
    double time() const { return time_; }

    // Advanced by the audio backend (or the silent one) every frame.
    void advance(double dt);
    struct OneShot { std::shared_ptr<AudioClip> clip; float volume; double time; unsigned long long id; };
    const std::vector<OneShot>& oneShots() const { return oneShots_; }
    unsigned long long playSerial() const { return playSerial_; }  // bumped by play()
    unsigned long long backendId = 0;

    void awake() override;
    void onDisable() override;

private:
    bool playing_ = false;
    double time_ = 0;
    unsigned long long playSerial_ = 0;
    std::vector<OneShot> oneShots_;
};

// ---- legacy animation clips and the animator ----
struct Keyframe {
    float time = 0;
    float value = 0;
    void reflect(Reflector& r);
};
// A curve keys one property of the object or a child ("path", "" is the object):
// localPosition.x/y/z, localEuler.x/y/z, localScale.x/y/z, active, color.r/g/b/a.
struct AnimationCurve {
    std::string path;
    std::string property;
    std::vector<Keyframe> keys;
    bool step = false;  // hold values instead of interpolating
    float evaluate(float t) const;
    void reflect(Reflector& r);
};
struct AnimationEvent {
    float time = 0;
    std::string message;
    std::string arg;
    void reflect(Reflector& r);
};
struct AnimationClip {
    enum class Wrap { Once = 0, Loop = 1, PingPong = 2, ClampForever = 3 };
    std::string name;
    float length = 1;
    Wrap wrap = Wrap::Once;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;
    void reflect(Reflector& r);
};

// Applies a clip at time t to an object (shared by Animation and Animator).
void sampleClip(GameObject* root, const AnimationClip& clip, float t);

class Animation final : public Component {
    HAULER_COMPONENT(Animation)
public:
    std::vector<AnimationClip> clips;
    std::string defaultClip;
    bool playAutomatically = false;
    void reflect(Reflector& r) override;

    bool play(const std::string& name);  // false when there is no such clip
    bool play() { return play(defaultClip.empty() && !clips.empty() ? clips[0].name : defaultClip); }
    void stop();
    bool isPlaying() const { return current_ >= 0; }
    bool isPlaying(const std::string& name) const;
    const AnimationClip* clip(const std::string& name) const;
    std::string currentClip() const;

    void start_();
    void advance(float dt);  // game time
    void awake() override;

private:
    int current_ = -1;
    float time_ = 0;
};

struct AnimatorState {
    std::string name;
    std::string parameter;  // bool parameter choosing it ("" = default state)
    bool whenValue = true;
    AnimationClip clip;
    void reflect(Reflector& r);
};
struct AnimatorParameter {
    std::string name;
    bool value = false;
    void reflect(Reflector& r);
};

class Animator final : public Component {
    HAULER_COMPONENT(Animator)
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    void reflect(Reflector& r) override;

    void setBool(const std::string& name, bool v);
    bool getBool(const std::string& name) const;
    std::string currentState() const;
    void advance(float dt);

private:
    int current_ = -2;  // -2: not chosen yet
    float time_ = 0;
};

// Calls a named message on its object every `interval` seconds of game time.
class MessageTimer final : public Component {
    HAULER_COMPONENT(MessageTimer)
public:
    std::string message;
    std::string arg;
    float interval = 1;
    float delay = 0;
    void reflect(Reflector& r) override;
    void advance(float dt);
    void onEnable() override { elapsed_ = -delay; }

private:
    float elapsed_ = 0;
};

// A texture drawn in screen space on the GUI pass. Its transform's x and y
// give the position as a fraction of the screen; pixelInset offsets and
// sizes it in pixels (origin bottom-left, like pointer coordinates).
class GUITexture final : public Component {
    HAULER_COMPONENT(GUITexture)
public:
    void onEnable() override;
    void onDisable() override;
    std::shared_ptr<Texture> texture;
    Color color{0.5f, 0.5f, 0.5f, 0.5f};  // 0.5 grey draws the texture unchanged
    Rect pixelInset{0, 0, 0, 0};
    void reflect(Reflector& r) override;
    // Screen rectangle in pointer coordinates.
    Rect screenRect() const;
    bool hitTest(Vec2 pointer) const { return screenRect().contains(pointer); }
};

// ---- canvas: texts, images and buttons laid out by anchors ----
class Canvas final : public Component {
    HAULER_COMPONENT(Canvas)
public:
    void onEnable() override;
    void onDisable() override;
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;  // 0 width, 1 height
    int sortingOrder = 0;
    void reflect(Reflector& r) override;
    float scaleFactor() const;
};

// Layout of one canvas element relative to its parent element (or the canvas).
class UIRect final : public Component {
    HAULER_COMPONENT(UIRect)
public:
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // reference pixels, y up
    Vec2 sizeDelta{100,100};
    void reflect(Reflector& r) override;
    // Rectangle in pointer coordinates (screen pixels, origin bottom-left).
    Rect screenRect() const;
    Canvas* canvas() const;
};

class UIText final : public Component {
    HAULER_COMPONENT(UIText)
public:
    enum class Align { Left, Center, Right };
    std::string text;
    int fontSize = 32;  // reference pixels
    Color color{1, 1, 1, 1};
    Align align = Align::Center;
    bool bold = false;
    void reflect(Reflector& r) override;
};

class UIImage final : public Component {
    HAULER_COMPONENT(UIImage)
public:
    std::shared_ptr<Texture> sprite;
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    void reflect(Reflector& r) override;
};

struct ButtonBinding {
    Ref<GameObject> target;
    std::string message;
    std::string arg;
    bool hasArg = false;
    void reflect(Reflector& r);
};

class UIButton final : public Component {
    HAULER_COMPONENT(UIButton)
public:
    std::vector<ButtonBinding> onClick;
    bool interactable = true;
    std::shared_ptr<Texture> pressedSprite;  // shown while pressed (else the image darkens)
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    void reflect(Reflector& r) override;

    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void click();  // bound messages, then listeners
    bool pressed() const { return pressed_; }
    void setPressed(bool p) { pressed_ = p; }

private:
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
};

// Process-wide read of the current screen (the platform's render surface).
struct Screen {
    static int width();
    static int height();
    static int displayWidth();
    static int displayHeight();
};


}  // namespace eng
