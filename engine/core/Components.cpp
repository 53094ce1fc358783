/*
 * Holds the behaviour of the data components: camera maths, change notices for meshes, and the
 * playing state of audio sources. The camera methods share one chain, from the clamped pixel
 * rectangle through coordinates of -1 to 1 into camera space, and screenToWorldPoint builds on the
 * ray of screenPointToRay. Renderable components enter and leave the engine's renderables through
 * their enable hooks, so they need an engine by then. The reflect methods hand fields by name to a
 * Reflector, and registerEngineTypes adds the component classes to the type registry.
 */
#include "engine/core/Components.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

namespace eng {

// ---- Camera ----
void Camera::reflect(Reflector& r) {
    r.field("orthographic", orthographic);
    r.field("orthographicSize", orthographicSize);
    r.field("fieldOfView", fieldOfView);
    r.field("nearClip", nearClip);
    r.field("farClip", farClip);
    r.field("depth", depth);
    r.enumField("clearFlags", clearFlags, 4);
    r.field("backgroundColor", backgroundColor);
    r.field("cullingMask", cullingMask);
    r.field("viewport", viewport);
    r.field("isMain", isMain);
}

Rect Camera::pixelRect() const {
    float w = (float)Screen::width(), h = (float)Screen::height();
    float x0 = std::clamp(viewport.x, 0.f, 1.f), y0 = std::clamp(viewport.y, 0.f, 1.f);
    // The edges are clamped, not the size, so a viewport partly off screen keeps just its visible
    // part: x = -0.25 with width 0.5 gives 0 to 0.25 of the screen.
    float x1 = std::clamp(viewport.x + viewport.width, 0.f, 1.f), y1 = std::clamp(viewport.y + viewport.height, 0.f, 1.f);
    return {x0 * w, y0 * h, std::max(0.f, x1 - x0) * w, std::max(0.f, y1 - y0) * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    // A viewport of no height falls back to a square, which spares the projection a division by
    // zero.
    return r.height > 0 ? r.width / r.height : 1.f;
}

Mat4 Camera::viewMatrix() const {
    Transform* t = transform();
    Vec3 p = t ? t->position() : Vec3(0);
    Quat q = t ? t->rotation() : Quat(1, 0, 0, 0);
    // Built from position and rotation alone: the transform's scale is left out, so a scaled
    // object does not stretch the view.
    Mat4 world = glm::translate(Mat4(1), p) * glm::mat4_cast(q);
    // The world is left-handed with +z forward; GL looks down -z.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
}

Mat4 Camera::projectionMatrix() const {
    float a = aspect();
    if (orthographic) return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, nearClip, farClip);
    return glm::perspective(fieldOfView * math::kDeg2Rad, a, nearClip, farClip);
}

Ray Camera::screenPointToRay(Vec2 sp) const {
    Rect r = pixelRect();
    Transform* t = transform();
    Vec3 pos = t ? t->position() : Vec3(0);
    Quat q = t ? t->rotation() : Quat(1, 0, 0, 0);
    float nx = r.width > 0 ? 2.f * (sp.x - r.x) / r.width - 1.f : 0.f;
    float ny = r.height > 0 ? 2.f * (sp.y - r.y) / r.height - 1.f : 0.f;
    float a = aspect();
    Ray ray;
    if (orthographic) {
        ray.origin = pos + q * Vec3(nx * orthographicSize * a, ny * orthographicSize, nearClip);
        ray.direction = q * Vec3(0, 0, 1);
    } else {
        float th = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
        Vec3 d = glm::normalize(Vec3(nx * th * a, ny * th, 1.f));
        // The ray starts on the near plane, not at the camera. With nearClip 0.3 and d.z 0.6 the
        // factor is 0.5, which puts the start at depth 0.3; d.z is above zero because the vector
        // had z = 1 before it was normalised.
        ray.origin = pos + q * (d * (nearClip / d.z));
        ray.direction = q * d;
    }
    return ray;
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const {
    Rect r = pixelRect();
    Transform* t = transform();
    Vec3 pos = t ? t->position() : Vec3(0);
    Quat q = t ? t->rotation() : Quat(1, 0, 0, 0);
    Vec3 p = glm::inverse(q) * (w - pos);
    float a = aspect();
    float nx, ny;
    if (orthographic) {
        nx = p.x / (orthographicSize * a);
        ny = p.y / orthographicSize;
    } else {
        float th = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
        // A point level with the camera would divide by zero. Behind the camera z stays negative
        // and mirrors x and y, so callers must look at the sign of the returned z before they use
        // the position.
        float z = std::fabs(p.z) < 1e-6f ? 1e-6f : p.z;
        nx = p.x / (z * th * a);
        ny = p.y / (z * th);
    }
    return {r.x + (nx + 1.f) * 0.5f * r.width, r.y + (ny + 1.f) * 0.5f * r.height, p.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    Ray ray = screenPointToRay({s.x, s.y});
    Transform* t = transform();
    Quat q = t ? t->rotation() : Quat(1, 0, 0, 0);
    Vec3 fwd = q * Vec3(0, 0, 1);
    if (orthographic) {
        // The ray begins at the near plane; stepping back by nearClip makes s.z count from the
        // camera itself, as worldToScreenPoint reports it.
        Vec3 base = ray.origin - fwd * nearClip;
        return base + fwd * s.z;
    }
    Vec3 pos = t ? t->position() : Vec3(0);
    float cosA = glm::dot(ray.direction, fwd);
    // s.z is depth along the view, while the step runs along the ray: at cosA 0.5 a depth of 10
    // needs 20 units.
    return pos + ray.direction * (cosA > 1e-6f ? s.z / cosA : s.z);
}

Vec3 Camera::viewportToWorldPoint(Vec3 vp) const {
    Rect r = pixelRect();
    return screenToWorldPoint({r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z});
}

// ---- renderers ----
void Material::reflect(Reflector& r) {
    r.field("color", color);
    r.field("texture", texture);
    r.field("tiling", tiling);
    r.field("emission", emission);
    r.field("transparent", transparent);
    r.field("unlit", unlit);
}

void MeshFilter::reflect(Reflector& r) { r.field("mesh", mesh); }

void MeshRenderer::reflect(Reflector& r) {
    r.field("materials", materials);
    r.field("castShadows", castShadows);
}
Material& MeshRenderer::material() {
    if (materials.empty()) materials.emplace_back();
    markChanged();
    return materials[0];
}
void MeshRenderer::markChanged() {
    // A renderer that has no engine yet has nobody to tell, so writing its materials early is
    // allowed.
    if (hasEngine()) engine().renderables().meshChanged(this);
}
void MeshFilter::setMesh(std::shared_ptr<Mesh> m) {
    // The new mesh is in place before the notice goes out; an object without a MeshRenderer sends
    // none.
    mesh = std::move(m);
    if (auto* mr = getComponent<MeshRenderer>()) mr->markChanged();
}

// Renderable components list themselves while enabled on an active object.
#define HAULER_RENDERABLE(Class, Kind)                                                        \
    void Class::onEnable() { engine().renderables().add(RenderKind::Kind, this); }             \
    void Class::onDisable() { engine().renderables().remove(RenderKind::Kind, this); }
HAULER_RENDERABLE(MeshRenderer, Mesh)
HAULER_RENDERABLE(Light, Light)
HAULER_RENDERABLE(RenderSettings, Settings)
HAULER_RENDERABLE(SpriteRenderer, Sprite)
HAULER_RENDERABLE(TextMesh, Text)
HAULER_RENDERABLE(GUITexture, ScreenTexture)
HAULER_RENDERABLE(Canvas, Canvas)
#undef HAULER_RENDERABLE

void Light::reflect(Reflector& r) {
    r.field("color", color);
    r.field("intensity", intensity);
    r.field("shadows", shadows);
}

void RenderSettings::reflect(Reflector& r) {
    r.field("ambient", ambient);
    r.field("skyHorizon", skyHorizon);
    r.field("skyTop", skyTop);
    r.field("fogColor", fogColor);
    r.field("fogStart", fogStart);
    r.field("fogEnd", fogEnd);
    r.field("fog", fog);
}

void SpriteRenderer::reflect(Reflector& r) {
    r.field("sprite", sprite);
    r.field("color", color);
    r.field("sortingOrder", sortingOrder);
    r.field("flipX", flipX);
    r.field("flipY", flipY);
}
Vec2 SpriteRenderer::size() const {
    // No sprite, or a scale of zero or less, gives no size instead of a division by zero. 200
    // pixels at 100 per unit give 2 units.
    if (!sprite || sprite->pixelsPerUnit <= 0) return Vec2(0);
    return {sprite->width / sprite->pixelsPerUnit, sprite->height / sprite->pixelsPerUnit};
}

void TextMesh::reflect(Reflector& r) {
    r.field("text", text);
    r.field("fontSize", fontSize);
    r.field("characterSize", characterSize);
    r.field("color", color);
    r.enumField("anchor", anchor, 9);
    r.field("bold", bold);
}

// ---- audio ----
void AudioSource::reflect(Reflector& r) {
    r.field("clip", clip);
    r.field("volume", volume);
    r.field("pitch", pitch);
    r.field("loop", loop);
    r.field("playOnAwake", playOnAwake);
    r.field("mute", mute);
    r.field("spatial", spatial);
    // Read-only state, shown in dumps.
    bool playing = playing_;
    r.field("playing", playing);
}

void AudioSource::awake() {
    if (playOnAwake && clip) play();
}
void AudioSource::onDisable() {
    playing_ = false;
    oneShots_.clear();
}
void AudioSource::play() {
    if (!clip) return;
    playing_ = true;
    time_ = 0;
    // Counts each start, so a reader can tell a replay from a sound that simply went on; playing_
    // is true in both cases.
    ++playSerial_;
}
void AudioSource::stop() {
    playing_ = false;
    time_ = 0;
    oneShots_.clear();
}
// Keeps time_ and leaves the one-shots running, unlike stop. A later play still begins at 0.
void AudioSource::pause() { playing_ = false; }
void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& c, float scale) {
    if (!c) return;
    static unsigned long long serial = 0;
    // The serial is static, so ids differ between sources too and not just within one.
    oneShots_.push_back({c, scale, 0.0, ++serial});
}
void AudioSource::advance(double dt) {
    // A negative pitch counts as 0 and holds the sound where it is. One-shots move by the same
    // step, so the source's pitch applies to them as well, even while the main clip is paused.
    double step = dt * std::max(0.f, pitch);
    if (playing_ && clip) {
        time_ += step;
        double len = clip->length();
        if (time_ >= len) {
            // The overshoot is carried over: 2.3 s in a 2 s clip goes on at 0.3. A looping clip of
            // no length ends here, since fmod by zero has no result.
            if (loop && len > 0) time_ = std::fmod(time_, len);
            else { playing_ = false; time_ = 0; }
        }
    }
    for (auto& s : oneShots_) s.time += step;
    oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                   [](const OneShot& s) { return !s.clip || s.time >= s.clip->length(); }),
                    oneShots_.end());
}

// ---- physics odds and ends that core owns ----
Transform* RaycastHit::transform() const { return gameObject ? gameObject->transform() : nullptr; }

void registerEngineTypes(TypeRegistry& reg) {
    reg.add<Camera>();
    reg.add<MeshFilter>();
    reg.add<MeshRenderer>();
    reg.add<Light>();
    reg.add<RenderSettings>();
    reg.add<SpriteRenderer>();
    reg.add<TextMesh>();
    reg.add<AudioSource>();
    reg.add<Animation>();
    reg.add<Animator>();
    reg.add<MessageTimer>();
    reg.add<GUITexture>();
    reg.add<Canvas>();
    reg.add<UIRect>();
    reg.add<UIText>();
    reg.add<UIImage>();
    reg.add<UIButton>();
}

}  // namespace eng
