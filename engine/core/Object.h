#pragma once
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace eng {

class Engine;
class GameObject;
class Transform;
class Reflector;

// Base of everything a Ref may point at.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    std::shared_ptr<Object> sharedSelf() { return shared_from_this(); }
    // True once the engine has torn the object down.
    bool isDead() const { return dead_; }
    // True from the moment destroy was asked for.
    bool isDestroying() const { return destroying_; }

protected:
    friend class Engine;
    bool dead_ = false;
    bool destroying_ = false;
};

class Behaviour;

// Whether a class of behaviour has a pointer hook of its own: a hook declared
// below Behaviour has the deriving class in its member type.
template <class T>
constexpr bool ownPointerHooks() {
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        using Inherited = void (Behaviour::*)();
        return !(std::is_same_v<decltype(&T::onPointerEnter), Inherited> &&
                 std::is_same_v<decltype(&T::onPointerExit), Inherited> &&
                 std::is_same_v<decltype(&T::onPointerDown), Inherited> &&
                 std::is_same_v<decltype(&T::onPointerUp), Inherited> &&
                 std::is_same_v<decltype(&T::onPointerClick), Inherited>);
    } else {
        return false;
    }
}

// Declares the type name used in scene data and dumps.
#define HAULER_COMPONENT(Class)                                          \
public:                                                                  \
    static constexpr const char* kTypeName = #Class;                     \
    const char* typeName() const override { return kTypeName; }          \
    static const void* staticTypeId() { static const char id = 0; return &id; } \
    const void* typeId() const override { return staticTypeId(); }      \
    bool hasPointerHooks() const override { return ::eng::ownPointerHooks<Class>(); }

class Component : public Object {
public:
    virtual const char* typeName() const = 0;
    // One address per concrete class: exact type tests without RTTI walks.
    virtual const void* typeId() const = 0;
    // Public fields, for loading and for dumping.
    virtual void reflect(Reflector&) {}

    GameObject* gameObject() const { return owner_; }
    Transform* transform() const;
    Engine& engine() const { return *engine_; }
    bool hasEngine() const { return engine_ != nullptr; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Component lookup on the owning object, shorthand.
    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;

    // Lifecycle, called by the engine on every component. Data components
    // (colliders, bodies, renderers) use them to join their system.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Called after every field was loaded from data (before awake).
    virtual void onLoaded() {}
    // Components that take part in the per-frame hooks.
    virtual bool isBehaviour() const { return false; }
    // A behaviour with any pointer hook (the engine casts the pointer's ray for those).
    virtual bool hasPointerHooks() const { return false; }

    std::string id;  // scene-data id, for references
    // For loaders: the enabled flag as data says, without hooks.
    void initEnabled(bool on) { enabled_ = on; }

protected:
    friend class Engine;
    friend class GameObject;
    friend class RenderRegistry;
    GameObject* owner_ = nullptr;
    Engine* engine_ = nullptr;
    int renderSlot_ = -1;  // place in the render registry, while listed
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // onEnable delivered and not yet undone
};

class Transform final : public Component {
    HAULER_COMPONENT(Transform)
public:
    // Local pose relative to the parent.
    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return math::toEuler(localRot_); }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(math::euler(e)); }

    // World pose. Inline where it is at hand (a root's position, a cached
    // rotation): asked for thousands of times a frame.
    Vec3 position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }
    Quat rotation() const { return (cached_ & kWorldRotation) ? worldRot_ : worldRotation(); }
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return math::toEuler(rotation()); }
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setEulerAngles(Vec3 e) { setRotation(math::euler(e)); }
    void setPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * math::forward(); }
    Vec3 up() const { return rotation() * math::up(); }
    Vec3 right() const { return rotation() * math::right(); }
    void setForward(Vec3 f) { setRotation(math::lookRotation(f, math::up())); }

    enum class Space { Self, World };
    void translate(Vec3 d, Space space = Space::Self);
    // setRotation(q), then translate(d) along the new axes, marked moved once.
    void turnAndAdvance(Quat q, Vec3 d);
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void rotateAround(Vec3 point, Vec3 axis, float degrees);
    void lookAt(Vec3 worldPoint, Vec3 worldUp = {0, 1, 0});
    void lookAt(const Transform& target, Vec3 worldUp = {0, 1, 0}) { lookAt(target.position(), worldUp); }

    // Inline: a cached root's children cost a few multiplies.
    Vec3 transformPoint(Vec3 p) const {
        return math::affinePoint((cached_ & kWorldMatrix) ? world_ : worldMatrix(), p);
    }
    Vec3 inverseTransformPoint(Vec3 p) const {
        return math::affinePoint((cached_ & kWorldInverse) ? worldInv_ : worldInverse(), p);
    }
    Vec3 transformDirection(Vec3 d) const;  // rotation only
    Vec3 inverseTransformDirection(Vec3 d) const;
    Vec3 transformVector(Vec3 v) const;     // rotation and scale
    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;

    Transform* parent() const { return parent_; }
    // Keeps the world pose unless worldPositionStays is false.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return (int)children_.size(); }
    Transform* child(int i) const { return (i >= 0 && i < (int)children_.size()) ? children_[i] : nullptr; }
    // Finds a descendant by a path of names ("Body/Door"), active or not.
    Transform* find(const std::string& path) const;
    Transform* root();
    bool isChildOf(const Transform* other) const;
    int siblingIndex() const;

    // Stamp of the latest change to this transform or any ancestor; systems
    // compare it to tell poses the game set directly.
    unsigned long long hierarchyStamp() const {
        unsigned long long s = stamp_;
        for (const Transform* t = parent_; t; t = t->parent_) s = s < t->stamp_ ? t->stamp_ : s;
        return s;
    }
    unsigned long long stamp() const { return stamp_; }
    // Writes the world pose without changing the stamp (physics write-back).
    void setWorldPoseSilently(Vec3 p, Quat q);

private:
    friend class GameObject;
    friend class Engine;
    friend class MovedTransforms;
    enum : unsigned char { kWorldMatrix = 1, kWorldInverse = 2, kWorldRotation = 4, kWorldScale = 8 };
    // What a move leaves stale here and below: the matrices, not the world
    // rotation or scale (no ancestor's position is in those).
    static constexpr unsigned char kMoveStale = kWorldMatrix | kWorldInverse;
    // A turn leaves the world scale (a product of local scales alone).
    static constexpr unsigned char kTurnStale = kWorldMatrix | kWorldInverse | kWorldRotation;
    void touch(unsigned char stale = 0xF);
    // The world pose is kept until this transform or an ancestor changes:
    // a stale transform's descendants are stale too, so marking stops at one
    // (a descendant's cached matrix, inverse, rotation or scale each needs the
    // same of its parent, and an inverse needs its own matrix).
    void invalidateWorld(unsigned char stale = 0xF);
    const Mat4& worldMatrix() const;
    const Mat4& worldInverse() const;
    Quat worldRotation() const;
    mutable unsigned char cached_ = 0;
    mutable Quat worldRot_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable Mat4 world_{1}, worldInv_{1};
    Vec3 localPos_{0, 0, 0};
    Quat localRot_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    unsigned long long stamp_ = 0;
    int movedSlot_[2] = {-1, -1};  // place in each watcher's list of moved transforms
};

// An object's tag. Assigning it keeps the engine's tag index current, so
// finding by tag never walks the scene.
class Tag {
public:
    explicit Tag(GameObject* owner) : owner_(owner) {}
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag& o) { return *this = o.value_; }
    Tag& operator=(std::string t);
    Tag& operator=(const char* t) { return *this = std::string(t); }
    operator const std::string&() const { return value_; }
    const std::string& str() const { return value_; }
    const char* c_str() const { return value_.c_str(); }
    bool empty() const { return value_.empty(); }
    size_t size() const { return value_.size(); }
    bool operator==(const Tag& o) const { return value_ == o.value_; }
    bool operator==(const std::string& o) const { return value_ == o; }
    bool operator==(const char* o) const { return value_ == o; }
    friend std::string operator+(const std::string& a, const Tag& b) { return a + b.value_; }
    friend std::string operator+(const char* a, const Tag& b) { return a + b.value_; }
    friend std::string operator+(const Tag& a, const std::string& b) { return a.value_ + b; }
    friend std::string operator+(const Tag& a, const char* b) { return a.value_ + b; }
    friend std::ostream& operator<<(std::ostream& os, const Tag& t) { return os << t.value_; }

private:
    std::string value_ = "Untagged";
    GameObject* owner_;
};

class GameObject final : public Object {
public:
    GameObject(Engine* engine, std::string name);
    ~GameObject() override;

    std::string name;
    Tag tag{this};
    int layer = 0;
    std::string id;  // scene-data id

    Transform* transform() const { return transform_; }
    Engine& engine() const { return *engine_; }

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date by the engine whenever an own or ancestor flag or the parent changes.
    bool activeInHierarchy() const { return hierActive_ && !dead_; }
    // The same, walking the ancestors (for the engine's bookkeeping).
    bool computeActiveInHierarchy() const;
    void setActive(bool on);

    // Survives scene loads (applies to the root of its hierarchy).
    bool dontDestroyOnLoad = false;

    template <class T, class... A> T* addComponent(A&&... args);
    Component* addComponent(std::shared_ptr<Component> c);
    template <class T> T* getComponent() const;
    template <class T> std::vector<T*> getComponents() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;
    Component* getComponentByTypeName(const std::string& type) const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    int indexOf(const Component* c) const;
    // For loaders: the active flag as data says, without hooks.
    void initActive(bool on) { activeSelf_ = on; }

    // Calls a named message on every behaviour of this object that registered
    // it. Logs a warning when nobody did. Returns whether one was found.
    bool sendMessage(const std::string& message, const MsgArg& arg = {}, bool warnIfMissing = true);

    // "Parent/Child" path from the root.
    std::string path() const;
    bool compareTag(const std::string& t) const { return tag == t; }

private:
    friend class Engine;
    friend class Component;
    friend class Transform;
    friend class Tag;
    Engine* engine_;
    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool hierActive_ = false;
    bool awakeDone_ = false;  // became active at least once
    unsigned long long serial_ = 0;  // creation order
};

inline bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !isDestroying();
}

// ---- templates ----
template <class T, class... A>
T* GameObject::addComponent(A&&... args) {
    auto c = std::make_shared<T>(std::forward<A>(args)...);
    T* raw = c.get();
    addComponent(std::static_pointer_cast<Component>(c));
    return raw;
}
template <class T>
T* GameObject::getComponent() const {
    // Exact type first: cheap, and what nearly every lookup wants.
    if constexpr (requires { T::staticTypeId(); }) {
        for (auto& c : components_)
            if (c->typeId() == T::staticTypeId() && !c->isDestroying()) return static_cast<T*>(c.get());
        if constexpr (std::is_final_v<T>) return nullptr;
    }
    for (auto& c : components_)
        if (!c->isDestroying())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}
template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    if constexpr (std::is_final_v<T> && requires { T::staticTypeId(); }) {
        for (auto& c : components_)
            if (c->typeId() == T::staticTypeId() && !c->isDestroying()) out.push_back(static_cast<T*>(c.get()));
        return out;
    }
    for (auto& c : components_)
        if (!c->isDestroying())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}
template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Transform* ch : transform_->children())
        if (auto* t = ch->gameObject()->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}
template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (Transform* ch : transform_->children())
        for (auto* t : ch->gameObject()->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}
template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject()->getComponent<T>()) return c;
    return nullptr;
}
template <class T> T* Component::getComponent() const { return owner_ ? owner_->getComponent<T>() : nullptr; }
template <class T> T* Component::getComponentInChildren(bool inc) const { return owner_ ? owner_->getComponentInChildren<T>(inc) : nullptr; }
template <class T> T* Component::getComponentInParent() const { return owner_ ? owner_->getComponentInParent<T>() : nullptr; }

}  // namespace eng
