/*
 * Keeps the transform tree and the component lists of game objects, and reports their changes to
 * the engine. Transform setters store a local pose, clear cached world values down the subtree,
 * and list the transform as moved; getters rebuild those values on demand, going up through the
 * parents. Changes of enabled flag, active flag or parent all end in the engine's
 * objectActivationChanged, after the new state is stored. Without an engine the data still changes
 * and the reports are skipped.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"

namespace eng {

// One counter serves all transforms, so stamps of different objects can be compared and a larger
// one is later. It is a plain integer, so transforms must not be changed from two threads at once.
static unsigned long long g_stamp = 0;

// ---- Component ----
Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (engine_ && owner_) engine_->objectActivationChanged(owner_);
}


// ---- Transform ----
void Transform::touch(unsigned char stale) {
    invalidateWorld(stale);
    stamp_ = ++g_stamp;
    if (engine_) engine_->moved().mark(this, kAllWatchers);
}

void Transform::setLocalPosition(Vec3 p) { localPos_ = p; touch(kMoveStale); }
void Transform::setLocalRotation(Quat q) { localRot_ = math::normalized(q); touch(kTurnStale); }
void Transform::setLocalScale(Vec3 s) { localScale_ = s; touch(); }

void Transform::invalidateWorld(unsigned char stale) {
    // Repeated changes with no read between them stay cheap: the first clears the subtree, and the
    // next ones return here. This relies on each mask that holds the inverse also holding the
    // matrix.
    if (!(cached_ & stale)) return;
    cached_ &= (unsigned char)~stale;
    for (Transform* k : children_) k->invalidateWorld(stale);
}

const Mat4& Transform::worldMatrix() const {
    if (!(cached_ & kWorldMatrix)) {
        // Applied right to left: scale, then rotation, then translation.
        Mat4 m = glm::translate(Mat4(1), localPos_) * glm::mat4_cast(localRot_) * glm::scale(Mat4(1), localScale_);
        world_ = parent_ ? parent_->worldMatrix() * m : m;
        cached_ |= kWorldMatrix;
    }
    return world_;
}

// A root caches too: its children's caches hang on its bits.
Quat Transform::worldRotation() const {
    // Runs when rotation() finds the bit clear. Reading the parent through rotation() also sets
    // the parent's bit, which invalidateWorld needs to reach this one later. Normalising at each
    // level keeps rounding from building up down a deep tree.
    worldRot_ = parent_ ? math::normalized(parent_->rotation() * localRot_) : localRot_;
    cached_ |= kWorldRotation;
    return worldRot_;
}
Vec3 Transform::lossyScale() const {
    if (!(cached_ & kWorldScale)) {
        // A product axis by axis that ignores rotations. Under a parent scaled (2, 1, 1), a child
        // turned 90 degrees about y still reports (2, 1, 1), although its matrix stretches its z
        // axis.
        worldScale_ = parent_ ? parent_->lossyScale() * localScale_ : localScale_;
        cached_ |= kWorldScale;
    }
    return worldScale_;
}
void Transform::setPosition(Vec3 p) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    touch(kMoveStale);
}
void Transform::setRotation(Quat q) {
    q = math::normalized(q);
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRot_ = parent_ ? math::normalized(glm::inverse(parent_->rotation()) * q) : q;
    touch(kTurnStale);
}
void Transform::setPositionAndRotation(Vec3 p, Quat q) { setPosition(p); setRotation(q); }

// The local pose is worked out against the parent's present pose, so when both are written the
// parent must come first; written afterwards, it would carry the child along.
void Transform::setWorldPoseSilently(Vec3 p, Quat q) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    q = math::normalized(q);
    localRot_ = parent_ ? math::normalized(glm::inverse(parent_->rotation()) * q) : q;
    invalidateWorld();
    // The physics wrote it, so only the others need to hear of it.
    if (engine_) engine_->moved().mark(this, kAllWatchers & ~(1u << unsigned(Watcher::Physics)));
}

void Transform::translate(Vec3 d, Space space) {
    // Only the rotation is applied, so d keeps its length in world units whatever the scale.
    if (space == Space::Self) d = rotation() * d;
    setPosition(position() + d);
}
// The same sums as the two calls, with one stamp and one listing: the turn
// leaves what hangs on the rotation stale before it is read back.
void Transform::turnAndAdvance(Quat q, Vec3 d) {
    q = math::normalized(q);
    localRot_ = parent_ ? math::normalized(glm::inverse(parent_->rotation()) * q) : q;
    invalidateWorld(kTurnStale);
    const Vec3 p = position() + rotation() * d;
    localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    // The world rotation read above is already the new one and a move does not alter it, so only
    // the matrices are marked.
    touch(kMoveStale);
}
void Transform::rotate(Vec3 e, Space space) {
    Quat q = math::euler(e);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self) setLocalRotation(localRot_ * q);
    else setRotation(q * rotation());
}
void Transform::rotate(Vec3 axis, float degrees, Space space) {
    Quat q = math::angleAxis(degrees, axis);
    if (space == Space::Self) setLocalRotation(localRot_ * q);
    else setRotation(q * rotation());
}
void Transform::rotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat q = math::angleAxis(degrees, axis);
    Vec3 p = position();
    // Turns the offset from the point, then the object by the same amount, so it keeps the same
    // side towards the point. About the origin, 90 degrees around y takes (0, 0, 1) to (1, 0, 0).
    setPosition(point + q * (p - point));
    setRotation(q * rotation());
}
void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    // A target at the transform's own position gives no direction, so the rotation stays as it is.
    if (glm::length(d) < 1e-9f) return;
    setRotation(math::lookRotation(d, worldUp));
}

Mat4 Transform::localToWorldMatrix() const { return worldMatrix(); }
const Mat4& Transform::worldInverse() const {
    if (!(cached_ & kWorldInverse)) {
        worldInv_ = glm::inverse(worldMatrix());
        cached_ |= kWorldInverse;
    }
    return worldInv_;
}
Mat4 Transform::worldToLocalMatrix() const { return worldInverse(); }
Vec3 Transform::transformDirection(Vec3 d) const { return rotation() * d; }
Vec3 Transform::inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
// The zero fourth component leaves out the translation.
Vec3 Transform::transformVector(Vec3 v) const { return Vec3(worldMatrix() * Vec4(v, 0)); }

void Transform::setParent(Transform* p, bool keepWorld) {
    if (p == parent_ || p == this) return;
    if (p && p->isChildOf(this)) return;  // would make a cycle
    // The world pose must be read before the link changes, since afterwards it would be computed
    // from the new parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    parent_ = p;
    // Cached values still describe the old parent. Left set beneath a new parent with nothing
    // cached, they would also be missed by later invalidations, which stop at that parent.
    invalidateWorld();
    if (p) p->children_.push_back(this);
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = p ? p->lossyScale() : Vec3(1);
        // World scale 2 under a parent of scale 4 becomes local 0.5. An axis where the parent's
        // scale is 0 cannot be divided and takes the world value. The field is written directly
        // because touch() follows.
        localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    touch();
    // The new ancestors may be active where the old ones were not, or the reverse.
    if (owner_ && engine_) engine_->objectActivationChanged(owner_);
}

Transform* Transform::find(const std::string& path) const {
    if (path.empty()) return const_cast<Transform*>(this);
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->owner_ && c->owner_->name == head && !c->owner_->isDestroying()) {
            if (slash == std::string::npos) return c;
            // Siblings may share a name: if the rest of the path is not below this one, the search
            // goes on to the next. With two children "Body", "Body/Door" is found even when only
            // the second has a "Door".
            if (Transform* t = c->find(path.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}
Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}
// The walk starts at the transform itself, so it counts as its own child; a null argument gives
// false.
bool Transform::isChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}
int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& c = parent_->children_;
    return (int)(std::find(c.begin(), c.end(), this) - c.begin());
}

// ---- Tag ----
Tag& Tag::operator=(std::string t) {
    if (t == value_) return *this;
    // The old text is kept so the engine can be told which tag the object is leaving.
    std::string old = std::move(value_);
    value_ = std::move(t);
    if (owner_ && owner_->engine_ && owner_->serial_) owner_->engine_->tagChanged(owner_, old);
    return *this;
}

// ---- GameObject ----
GameObject::GameObject(Engine* engine, std::string n) : name(std::move(n)), engine_(engine) {}
GameObject::~GameObject() = default;

bool GameObject::computeActiveInHierarchy() const {
    // Tests this object's flags, then each ancestor's own flag, so one inactive ancestor is enough
    // to make the result false.
    if (!activeSelf_ || dead_) return false;
    for (Transform* p = transform_ ? transform_->parent() : nullptr; p; p = p->parent())
        if (!p->gameObject()->activeSelf_) return false;
    return activeSelf_;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (engine_) engine_->objectActivationChanged(this);
}

// Owner and engine are set, and the component listed, before the engine hears of it, so it can
// already reach its object. The first Transform added becomes the object's transform. The list
// shares ownership; the returned pointer does not.
Component* GameObject::addComponent(std::shared_ptr<Component> c) {
    c->owner_ = this;
    c->engine_ = engine_;
    components_.push_back(c);
    if (!transform_)
        if (auto* t = dynamic_cast<Transform*>(c.get())) transform_ = t;
    if (engine_) engine_->componentAdded(c.get());
    return c.get();
}

Component* GameObject::getComponentByTypeName(const std::string& type) const {
    // Compares the concrete class name, so a base class name finds nothing; the first match in
    // order of adding wins.
    for (auto& c : components_)
        if (!c->isDestroying() && type == c->typeName()) return c.get();
    return nullptr;
}

int GameObject::indexOf(const Component* c) const {
    for (size_t i = 0; i < components_.size(); ++i)
        if (components_[i].get() == c) return (int)i;
    return -1;
}

bool GameObject::sendMessage(const std::string& message, const MsgArg& arg, bool warnIfMissing) {
    bool found = false;
    // Handlers may add components or destroy this object: walk a snapshot.
    std::vector<std::shared_ptr<Component>> snap = components_;
    for (auto& c : snap) {
        // Checked at each step because an earlier handler may have torn this component down; the
        // snapshot keeps its memory alive. Disabled behaviours still receive the message.
        if (!c->isBehaviour() || c->isDead()) continue;
        auto* b = static_cast<Behaviour*>(c.get());
        if (!b->hasMessage(message)) continue;
        // Set before the call, so a handler that fails still counts as a receiver.
        found = true;
        if (engine_)
            engine_->safeCall(message.c_str(), b, [&] { b->receiveMessage(message, arg); });
        else
            b->receiveMessage(message, arg);
    }
    if (!found && warnIfMissing && engine_)
        engine_->logEngine(LogLevel::Warning, "No receiver for message \"" + message + "\" on \"" + name + "\"");
    return found;
}

std::string GameObject::path() const {
    // Built from the leaf upwards, each ancestor's name going in front: "Door", then "Body/Door".
    std::string p = name;
    for (Transform* t = transform_ ? transform_->parent() : nullptr; t; t = t->parent())
        p = t->gameObject()->name + "/" + p;
    return p;
}

}  // namespace eng
