#include "engine/core/Tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace eng {

namespace {

// Family for the "a new tween stops the running ones" rule: both rotate
// flavours write the same rotation, so they fight each other like two moves.
int family(Tweens::Kind k) { return k == Tweens::Kind::RotateBy ? (int)Tweens::Kind::Rotate : (int)k; }

struct NamedEase { const char* name; Ease ease; };
constexpr NamedEase kEases[] = {
    {"linear", Ease::Linear},       {"inquad", Ease::InQuad},       {"outquad", Ease::OutQuad},
    {"inoutquad", Ease::InOutQuad}, {"incubic", Ease::InCubic},     {"outcubic", Ease::OutCubic},
    {"inoutcubic", Ease::InOutCubic}, {"insine", Ease::InSine},     {"outsine", Ease::OutSine},
    {"inoutsine", Ease::InOutSine}, {"inback", Ease::InBack},       {"outback", Ease::OutBack},
    {"inoutback", Ease::InOutBack},
};

}  // namespace

// Names are matched without case, hyphens, underscores or spaces, and with or
// without the "ease" prefix: "easeOutBack", "ease-out-back", "outBack".
bool easeFromName(const std::string& name, Ease& out) {
    std::string n;
    n.reserve(name.size());
    for (char ch : name)
        if (ch != '-' && ch != '_' && ch != ' ') n.push_back((char)std::tolower((unsigned char)ch));
    if (n.rfind("ease", 0) == 0 && n != "ease") n.erase(0, 4);
    for (const auto& e : kEases)
        if (n == e.name) { out = e.ease; return true; }
    return false;
}

float easeValue(Ease e, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    constexpr float kPi = 3.14159265358979323846f;
    // Back curves overshoot by about 10% (the usual 1.70158 constant).
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    case Ease::InOutBack:
        return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                        : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    }
    return t;
}

int Tweens::move(GameObject* obj, Vec3 to, const TweenParams& p) { return add(Kind::Move, obj, to, p); }
int Tweens::scale(GameObject* obj, Vec3 to, const TweenParams& p) { return add(Kind::Scale, obj, to, p); }
int Tweens::rotate(GameObject* obj, Vec3 eulerTo, const TweenParams& p) { return add(Kind::Rotate, obj, eulerTo, p); }
int Tweens::rotateBy(GameObject* obj, Vec3 eulerBy, const TweenParams& p) { return add(Kind::RotateBy, obj, eulerBy, p); }

int Tweens::add(Kind k, GameObject* obj, Vec3 to, const TweenParams& p) {
    if (!obj || obj->isDead() || obj->isDestroying()) return 0;
    Tween t;
    t.id = nextId_++;
    t.kind = k;
    t.obj = Ref<GameObject>(obj);
    t.to = to;
    t.p = p;
    // Resolve the default receiver now, so a receiver that dies later is
    // skipped rather than replaced by the tweened object.
    if (!t.p.completeTarget) t.p.completeTarget = Ref<GameObject>(obj);
    t.elapsed = -std::max(0.f, p.delay);
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

void Tweens::stop(GameObject* obj) {
    if (!obj) return;
    std::erase_if(tweens_, [obj](const Tween& t) { return t.obj.get() == obj; });
}

void Tweens::stop(GameObject* obj, Kind kind) {
    if (!obj) return;
    std::erase_if(tweens_, [&](const Tween& t) { return t.obj.get() == obj && family(t.kind) == family(kind); });
}

int Tweens::count(const GameObject* obj) const {
    int n = 0;
    for (const auto& t : tweens_)
        if (!t.done && obj && t.obj.get() == obj) ++n;
    return n;
}

void Tweens::begin(Tween& t) {
    t.begun = true;
    GameObject* o = t.obj.get();
    Transform* tr = o ? o->transform() : nullptr;
    if (!tr) { t.done = true; return; }
    const bool axis[3] = {t.p.x, t.p.y, t.p.z};
    switch (t.kind) {
    case Kind::Move:
        t.from = t.p.local ? tr->localPosition() : tr->position();
        break;
    case Kind::Scale:
        t.from = tr->localScale();
        break;
    case Kind::Rotate:
        // Euler components are frozen to their start value on unchosen axes:
        // reading them back each frame could flip to an equivalent triple.
        t.from = t.p.local ? tr->localEulerAngles() : tr->eulerAngles();
        for (int i = 0; i < 3; ++i)
            t.to[i] = axis[i] ? t.from[i] + math::deltaAngle(t.from[i], t.to[i]) : t.from[i];
        break;
    case Kind::RotateBy:
        t.from = t.p.local ? tr->localEulerAngles() : tr->eulerAngles();
        for (int i = 0; i < 3; ++i) t.to[i] = t.from[i] + (axis[i] ? t.to[i] : 0.f);
        break;
    }
    for (auto& u : tweens_)
        if (u.id != t.id && u.begun && !u.done && family(u.kind) == family(t.kind) && u.obj.get() == o)
            u.done = true;
}

void Tweens::apply(Tween& t, float e) {
    GameObject* o = t.obj.get();
    Transform* tr = o ? o->transform() : nullptr;
    if (!tr) return;
    const bool axis[3] = {t.p.x, t.p.y, t.p.z};
    auto blend = [&](Vec3 cur) {
        for (int i = 0; i < 3; ++i)
            if (axis[i]) cur[i] = t.from[i] + (t.to[i] - t.from[i]) * e;
        return cur;
    };
    switch (t.kind) {
    case Kind::Move:
        // Only the chosen axes are written; others stay free for other code.
        if (t.p.local) tr->setLocalPosition(blend(tr->localPosition()));
        else tr->setPosition(blend(tr->position()));
        break;
    case Kind::Scale:
        tr->setLocalScale(blend(tr->localScale()));
        break;
    case Kind::Rotate:
    case Kind::RotateBy: {
        Vec3 v = t.from + (t.to - t.from) * e;
        if (t.p.local) tr->setLocalEulerAngles(v);
        else tr->setEulerAngles(v);
        break;
    }
    }
}

void Tweens::update(float dt) {
    if (!(dt > 0)) dt = 0;
    struct Call { Ref<GameObject> target; std::string message; MsgArg arg; };
    std::vector<Call> calls;  // stays unallocated in frames without completions
    auto complete = [&](const Tween& t) {
        if (!t.p.onComplete.empty()) calls.push_back({t.p.completeTarget, t.p.onComplete, t.p.onCompleteArg});
    };

    // No outside code runs inside this loop (completion calls wait until the
    // end), so indices stay valid.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = tweens_[i];
        if (t.done) continue;
        GameObject* o = t.obj.get();
        if (!o || o->isDestroying()) { t.done = true; continue; }
        if (!o->activeInHierarchy()) continue;  // waits, delay included
        const float before = t.elapsed;
        t.elapsed += dt;
        if (!t.begun) {
            if (t.elapsed < 0) continue;
            begin(t);
            if (t.done) continue;
        }
        const float dur = t.p.time;
        if (!(dur > 0)) {
            apply(t, easeValue(t.p.ease, 1));
            t.done = true;
            complete(t);
            continue;
        }
        switch (t.p.loop) {
        case LoopMode::None:
            if (t.elapsed >= dur) {
                apply(t, easeValue(t.p.ease, 1));
                t.done = true;
                complete(t);
            } else {
                apply(t, easeValue(t.p.ease, t.elapsed / dur));
            }
            break;
        case LoopMode::Loop:
            // A looping tween never ends; its completion call marks each cycle.
            if (t.elapsed >= dur) {
                t.elapsed = std::fmod(t.elapsed, dur);
                complete(t);
            }
            apply(t, easeValue(t.p.ease, t.elapsed / dur));
            break;
        case LoopMode::PingPong: {
            // There and back again; the completion call marks each leg. The
            // way back retraces the way out.
            const float prevLeg = std::floor(std::max(0.f, before) / dur);
            if (t.elapsed >= 2 * dur) t.elapsed = std::fmod(t.elapsed, 2 * dur);
            const float leg = std::floor(t.elapsed / dur);
            if (leg != prevLeg || t.elapsed < before) complete(t);
            const float u = t.elapsed / dur;
            apply(t, easeValue(t.p.ease, u < 1 ? u : 2 - u));
            break;
        }
        }
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.done; });

    for (auto& c : calls)
        if (GameObject* target = c.target.get()) target->sendMessage(c.message, c.arg);
}

}  // namespace eng
