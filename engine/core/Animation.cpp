// Legacy animation clips, the animator and the message timer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

namespace eng {

// ---- reflection ----
namespace {
enum class Prop : uint8_t { None, Pos, Euler, Scale, Color, Active };
Prop parseProperty(const std::string& p, int& comp);
}  // namespace

void Keyframe::reflect(Reflector& r) {
    r.field("time", time);
    r.field("value", value);
}
void AnimationCurve::reflect(Reflector& r) {
    r.field("path", path);
    r.field("property", property);
    if (r.loading()) {
        int comp = 0;
        if (parseProperty(property, comp) == Prop::None)
            r.reject("property", "unknown property \"" + property + "\" (localPosition/localEuler/localScale .x/.y/.z, color.r/g/b/a, active)");
    }
    r.field("keys", keys);
    r.field("step", step);
}
void AnimationEvent::reflect(Reflector& r) {
    r.field("time", time);
    r.field("message", message);
    r.field("arg", arg);
}
void AnimationClip::reflect(Reflector& r) {
    r.field("name", name);
    r.field("length", length);
    r.enumField("wrap", wrap, 4);
    r.field("curves", curves);
    r.field("events", events);
}
void Animation::reflect(Reflector& r) {
    r.field("clips", clips);
    r.field("defaultClip", defaultClip);
    r.field("playAutomatically", playAutomatically);
}
void AnimatorState::reflect(Reflector& r) {
    r.field("name", name);
    r.field("parameter", parameter);
    r.field("whenValue", whenValue);
    r.field("clip", clip);
}
void AnimatorParameter::reflect(Reflector& r) {
    r.field("name", name);
    r.field("value", value);
}
void Animator::reflect(Reflector& r) {
    r.field("parameters", parameters);
    r.field("states", states);
}
void MessageTimer::reflect(Reflector& r) {
    r.field("message", message);
    r.field("arg", arg);
    r.field("interval", interval);
    r.field("delay", delay);
}

// ---- curves ----
namespace {
float evaluateKeys(const std::vector<Keyframe>& keys, bool step, float t) {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        const Keyframe& a = keys[i - 1];
        const Keyframe& b = keys[i];
        if (t < b.time) {
            if (step || !(b.time > a.time)) return a.value;
            return a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
        }
    }
    return keys.back().value;
}
}  // namespace

float AnimationCurve::evaluate(float t) const { return evaluateKeys(keys, step, t); }

namespace {

// "localPosition.y" -> (Pos, 1). Unknown names key nothing.
Prop parseProperty(const std::string& p, int& comp) {
    comp = 0;
    auto dot = p.rfind('.');
    if (p == "active") return Prop::Active;
    if (dot == std::string::npos || dot + 2 != p.size()) return Prop::None;
    const char c = p[dot + 1];
    const std::string_view base(p.data(), dot);
    if (base == "color") {
        const char* rgba = "rgba";
        for (int i = 0; i < 4; ++i)
            if (c == rgba[i]) { comp = i; return Prop::Color; }
        return Prop::None;
    }
    if (c < 'x' || c > 'z') return Prop::None;
    comp = c - 'x';
    if (base == "localPosition") return Prop::Pos;
    if (base == "localEuler") return Prop::Euler;
    if (base == "localScale") return Prop::Scale;
    return Prop::None;
}

// What one sample writes to one object; keyed components only.
struct Pose {
    GameObject* obj = nullptr;
    Vec3 pos{0}, euler{0}, scale{1};
    float color[4] = {1, 1, 1, 1};
    uint8_t posMask = 0, eulerMask = 0, scaleMask = 0, colorMask = 0;
    int active = -1;
};

Vec3 masked(Vec3 cur, Vec3 v, uint8_t mask) {
    for (int i = 0; i < 3; ++i)
        if (mask & (1u << i)) cur[i] = v[i];
    return cur;
}
void tint(Color& c, const Pose& p) {
    float* ch[4] = {&c.r, &c.g, &c.b, &c.a};
    for (int i = 0; i < 4; ++i)
        if (p.colorMask & (1u << i)) *ch[i] = p.color[i];
}

// A descendant by a path of names, like Transform::find, without building
// strings: clips look their targets up every frame.
Transform* findPath(Transform* t, std::string_view path) {
    if (path.empty()) return t;
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (Transform* c : t->children()) {
        if (!c || !c->gameObject() || c->gameObject()->isDestroying() || c->gameObject()->name != head) continue;
        if (rest.empty() && slash == std::string_view::npos) return c;
        if (Transform* found = findPath(c, rest)) return found;
    }
    return nullptr;
}

void samplePoses(GameObject* root, const AnimationClip& clip, float t, std::vector<Pose>& poses) {
    poses.clear();
    for (const auto& curve : clip.curves) {
        int comp = 0;
        const Prop prop = parseProperty(curve.property, comp);
        if (prop == Prop::None) continue;
        GameObject* obj = root;
        if (!curve.path.empty()) {
            Transform* tr = root->transform() ? findPath(root->transform(), curve.path) : nullptr;
            obj = tr ? tr->gameObject() : nullptr;
        }
        if (!obj) continue;  // a path the object does not have keys nothing
        auto it = std::find_if(poses.begin(), poses.end(), [obj](const Pose& p) { return p.obj == obj; });
        if (it == poses.end()) {
            poses.push_back({});
            it = poses.end() - 1;
            it->obj = obj;
        }
        // The active flag is a switch: it holds the last key, never blends.
        const float v = evaluateKeys(curve.keys, curve.step || prop == Prop::Active, t);
        switch (prop) {
        case Prop::Pos: it->pos[comp] = v; it->posMask |= 1u << comp; break;
        case Prop::Euler: it->euler[comp] = v; it->eulerMask |= 1u << comp; break;
        case Prop::Scale: it->scale[comp] = v; it->scaleMask |= 1u << comp; break;
        case Prop::Color: it->color[comp] = v; it->colorMask |= 1u << comp; break;
        case Prop::Active: it->active = v >= 0.5f ? 1 : 0; break;
        case Prop::None: break;
        }
    }
}

void applyPoses(const std::vector<Pose>& poses) {
    for (const Pose& p : poses) {
        Transform* tr = p.obj->transform();
        if (!tr) continue;
        if (p.posMask) tr->setLocalPosition(masked(tr->localPosition(), p.pos, p.posMask));
        // Euler angles are written as a triple so one keyed axis does not
        // read back a flipped equivalent of the others.
        if (p.eulerMask) tr->setLocalEulerAngles(masked(tr->localEulerAngles(), p.euler, p.eulerMask));
        if (p.scaleMask) tr->setLocalScale(masked(tr->localScale(), p.scale, p.scaleMask));
        if (p.colorMask) {
            if (auto* mr = p.obj->getComponent<MeshRenderer>())
                if (!mr->materials.empty()) tint(mr->material().color, p);
            if (auto* sr = p.obj->getComponent<SpriteRenderer>()) tint(sr->color, p);
            if (auto* tx = p.obj->getComponent<UIText>()) tint(tx->color, p);
            if (auto* im = p.obj->getComponent<UIImage>()) tint(im->color, p);
            if (auto* tm = p.obj->getComponent<TextMesh>()) tint(tm->color, p);
        }
    }
    // Activation runs hooks, so it comes last, after every plain write.
    for (const Pose& p : poses)
        if (p.active >= 0 && !p.obj->isDestroying()) p.obj->setActive(p.active == 1);
}

// Samples reuse one buffer; a sample started from an activation hook inside
// another gets its own.
thread_local std::vector<Pose> g_poses;
thread_local int g_sampleDepth = 0;

// One playback step of a clip: where to sample, whether a non-looping clip
// reached its end, and which events were passed. `fresh` means the clip was
// just (re)started, so events at its very start fire.
struct Step {
    float sampleTime = 0;
    bool ended = false;
};

template <class Fn>
void passEvents(const AnimationClip& clip, float a, float b, bool inclusiveStart, bool backwards, Fn&& fire) {
    for (const auto& ev : clip.events) {
        bool hit;
        if (!backwards) hit = (inclusiveStart ? ev.time >= a : ev.time > a) && ev.time <= b;
        else hit = (inclusiveStart ? ev.time <= b : ev.time < b) && ev.time >= a;
        if (hit) fire(ev);
    }
}

template <class Fn>
Step stepClip(const AnimationClip& clip, float prev, float cur, bool fresh, Fn&& fire) {
    Step s;
    const float len = clip.length;
    const bool looping = clip.wrap == AnimationClip::Wrap::Loop || clip.wrap == AnimationClip::Wrap::PingPong;
    if (!(len > 0)) {
        s.sampleTime = 0;
        s.ended = !looping;
        if (fresh) passEvents(clip, 0, 0, true, false, fire);
        return s;
    }
    if (!looping) {
        s.sampleTime = std::min(cur, len);
        s.ended = cur >= len;
        const float b = std::min(cur, len);
        if (prev < b || (fresh && prev <= b)) passEvents(clip, prev, b, fresh, false, fire);
        return s;
    }
    const bool ping = clip.wrap == AnimationClip::Wrap::PingPong;
    s.sampleTime = ping ? math::pingPong(cur, len) : math::repeat(cur, len);
    // Walk the legs the step crossed; a huge step over a tiny clip is capped.
    long long k0 = (long long)std::floor(prev / len);
    long long k1 = (long long)std::floor(cur / len);
    if (k1 - k0 > 64) k0 = k1 - 64;
    for (long long k = k0; k <= k1; ++k) {
        const float start = (float)k * len;
        const float a = std::max(prev, start) - start;
        const float b = std::min(cur, start + len) - start;
        const bool inclusive = k > k0 || fresh;
        if (a > b || (a == b && !inclusive)) continue;
        if (ping && (k & 1)) passEvents(clip, len - b, len - a, inclusive, true, fire);
        else passEvents(clip, a, b, inclusive, false, fire);
    }
    return s;
}

struct FiredEvent { std::string message, arg; };

void sendEvents(GameObject* obj, const std::vector<FiredEvent>& evs, const std::function<bool()>& stillSame) {
    for (const auto& e : evs) {
        if (!obj || obj->isDestroying()) return;
        obj->sendMessage(e.message, e.arg.empty() ? MsgArg{} : MsgArg{e.arg});
        if (!stillSame()) return;  // a handler restarted or stopped the playback
    }
}

}  // namespace

void sampleClip(GameObject* root, const AnimationClip& clip, float t) {
    if (!root || root->isDead()) return;
    if (g_sampleDepth > 0) {
        std::vector<Pose> own;
        samplePoses(root, clip, t, own);
        ++g_sampleDepth;
        applyPoses(own);
        --g_sampleDepth;
        return;
    }
    ++g_sampleDepth;
    samplePoses(root, clip, t, g_poses);
    applyPoses(g_poses);
    --g_sampleDepth;
}

// ---- Animation ----
// time_ < 0 marks a clip that was just started: its first step fires the
// events at time 0.
bool Animation::play(const std::string& name) {
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name != name) continue;
        // Playing the clip that already plays keeps its time.
        if (current_ != (int)i) {
            current_ = (int)i;
            time_ = -1;
        }
        return true;
    }
    return false;
}

void Animation::stop() {
    current_ = -1;
    time_ = 0;
}

bool Animation::isPlaying(const std::string& name) const {
    return current_ >= 0 && current_ < (int)clips.size() && clips[current_].name == name;
}

const AnimationClip* Animation::clip(const std::string& name) const {
    for (const auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

std::string Animation::currentClip() const {
    return current_ >= 0 && current_ < (int)clips.size() ? clips[current_].name : std::string();
}

void Animation::start_() {
    if (playAutomatically && !isPlaying()) play();
}

void Animation::awake() { start_(); }

void Animation::advance(float dt) {
    if (current_ < 0) return;
    if (current_ >= (int)clips.size()) { stop(); return; }
    GameObject* obj = gameObject();
    if (!obj || !isActiveAndEnabled()) return;
    if (!(dt > 0)) dt = 0;
    const bool fresh = time_ < 0;
    const float prev = fresh ? 0 : time_;
    const float cur = prev + dt;
    std::vector<FiredEvent> fired;
    const AnimationClip& c = clips[current_];
    const Step s = stepClip(c, prev, cur, fresh, [&](const AnimationEvent& e) { fired.push_back({e.message, e.arg}); });
    time_ = cur;
    const float sampleAt = s.sampleTime;
    // A clip played once stops at its end, holding its last pose.
    if (s.ended && c.wrap == AnimationClip::Wrap::Once) stop();
    const int playing = current_;
    const float at = time_;
    // The sample reads the clip before it runs any hook, so `c` is safe here.
    sampleClip(obj, c, sampleAt);
    if (!fired.empty())
        sendEvents(obj, fired, [&] { return current_ == playing && time_ == at; });
}

// ---- Animator ----
void Animator::setBool(const std::string& name, bool v) {
    for (auto& p : parameters)
        if (p.name == name) { p.value = v; return; }
    parameters.push_back({name, v});
}

bool Animator::getBool(const std::string& name) const {
    for (const auto& p : parameters)
        if (p.name == name) return p.value;
    return false;
}

namespace {
// The first state whose parameter has its value; else the first default state.
int chooseState(const Animator& a) {
    for (size_t i = 0; i < a.states.size(); ++i)
        if (!a.states[i].parameter.empty() && a.getBool(a.states[i].parameter) == a.states[i].whenValue) return (int)i;
    for (size_t i = 0; i < a.states.size(); ++i)
        if (a.states[i].parameter.empty()) return (int)i;
    return -1;
}
}  // namespace

std::string Animator::currentState() const {
    const int i = current_ == -2 ? chooseState(*this) : current_;
    return i >= 0 && i < (int)states.size() ? states[i].name : std::string();
}

void Animator::advance(float dt) {
    GameObject* obj = gameObject();
    if (!obj || !isActiveAndEnabled()) return;
    if (!(dt > 0)) dt = 0;
    const int want = chooseState(*this);
    if (want != current_) {
        current_ = want;
        time_ = -1;
    }
    if (current_ < 0 || current_ >= (int)states.size()) return;
    const bool fresh = time_ < 0;
    const float prev = fresh ? 0 : time_;
    const float cur = prev + dt;
    std::vector<FiredEvent> fired;
    // A state's clip that does not loop holds its last pose while the state lasts.
    const Step s = stepClip(states[current_].clip, prev, cur, fresh,
                            [&](const AnimationEvent& e) { fired.push_back({e.message, e.arg}); });
    time_ = cur;
    const int playing = current_;
    sampleClip(obj, states[current_].clip, s.sampleTime);
    if (!fired.empty())
        sendEvents(obj, fired, [&] { return current_ == playing && time_ == cur; });
}

// ---- MessageTimer ----
// The first call comes `delay` seconds after enabling, then one every
// `interval` seconds; a long frame makes up for the calls it spans.
void MessageTimer::advance(float dt) {
    if (message.empty() || !(interval > 0) || !isActiveAndEnabled()) return;
    GameObject* obj = gameObject();
    if (!obj) return;
    if (dt > 0) elapsed_ += dt;
    int calls = 0;
    while (elapsed_ >= 0 && calls < 16) {
        elapsed_ -= interval;
        ++calls;
        obj->sendMessage(message, arg.empty() ? MsgArg{} : MsgArg{arg});
        if (!isActiveAndEnabled() || obj->isDestroying()) return;
    }
    if (elapsed_ >= 0) elapsed_ = -interval;  // drop what the cap did not catch up
}

}  // namespace eng
