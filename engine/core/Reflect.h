/*
 * Carries a class's named fields to whichever Reflector its reflect function is given, so one list
 * serves loading, scanning and writing. field() picks a route by static type: plain values go to a
 * value overload, while references, assets, vectors and nested structs are wrapped in an accessor
 * that hides the C++ type behind virtual calls. Lists and structs recurse into the same reflector,
 * and list elements arrive with an empty name. The accessors refer to the field and live on
 * field()'s stack, so a reflector must not keep them after its callback returns.
 */
#pragma once
// One reflect function per class lists its public fields; the same list
// loads scene data and dumps the running scene.
//
//   void reflect(Reflector& r) override {
//       r.field("mass", mass);
//       r.field("target", target);     // Ref<Transform>, by object id
//       r.field("sprite", sprite);     // std::shared_ptr<Texture>, by path
//       r.field("wheels", wheels);     // std::vector<...>
//   }
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace eng {

// Reference fields: the reflector sees the target object; assigning picks
// the first component of the field's type on it.
struct RefAccess {
    virtual ~RefAccess() = default;
    virtual GameObject* target() const = 0;
    virtual bool assign(GameObject* obj) = 0;  // false when obj lacks the type
    virtual const char* typeName() const = 0;
};

struct AssetAccess {
    virtual ~AssetAccess() = default;
    virtual std::string path() const = 0;
    virtual bool isSet() const = 0;
    virtual bool load(Resources& res, const std::string& path) = 0;  // false when missing
    virtual void clear() = 0;
    virtual const char* kind() const = 0;
};

// A vector of unknown element type. scratch lets a reflector learn which fields an element has
// while the vector itself is still empty.
struct ListAccess {
    virtual ~ListAccess() = default;
    virtual size_t size() const = 0;
    virtual void resize(size_t n) = 0;
    virtual void element(size_t i, Reflector& r) = 0;  // calls r.field("", v[i])
    virtual void scratch(Reflector& r) = 0;  // calls r.field("", e) on a fresh element, not kept
};

struct StructAccess {
    virtual ~StructAccess() = default;
    virtual void reflect(Reflector& r) = 0;
};

template <class T>
concept Reflectable = requires(T& t, Reflector& r) { t.reflect(r); };

class Reflector {
public:
    virtual ~Reflector() = default;
    virtual bool loading() const = 0;

    virtual void value(const char* name, bool& v) = 0;
    virtual void value(const char* name, int& v) = 0;
    virtual void value(const char* name, float& v) = 0;
    virtual void value(const char* name, double& v) = 0;
    virtual void value(const char* name, std::string& v) = 0;
    virtual void value(const char* name, Vec2& v) = 0;
    virtual void value(const char* name, Vec3& v) = 0;
    virtual void value(const char* name, Vec4& v) = 0;
    virtual void value(const char* name, Quat& v) = 0;  // as Euler degrees
    virtual void value(const char* name, Color& v) = 0;
    virtual void value(const char* name, Rect& v) = 0;
    virtual void reference(const char* name, RefAccess& ref) = 0;
    virtual void asset(const char* name, AssetAccess& a) = 0;
    virtual void list(const char* name, ListAccess& l) = 0;
    virtual void structure(const char* name, StructAccess& s) = 0;
    // Enums travel as their integer value.
    virtual void enumeration(const char* name, int& v) { value(name, v); }
    // A reflect function refuses a value it read (loaders stop with the
    // file, object and field; other reflectors ignore it).
    virtual void reject(const char* name, const std::string& problem) { (void)name; (void)problem; }
    // Reads an enum and refuses values outside [0, count).
    template <class E> void enumField(const char* name, E& v, int count) {
        // The value is stored before it is checked and goes back to 0 when out of range, even if
        // reject does nothing. With count 3, the values 0 to 2 pass, while 3 becomes 0 and is
        // refused with "from 0 to 2".
        field(name, v);
        if (loading() && (static_cast<int>(v) < 0 || static_cast<int>(v) >= count)) {
            v = static_cast<E>(0);
            reject(name, "expected a value from 0 to " + std::to_string(count - 1));
        }
    }

    // Physical quantities: a mass above 0, sizes and radii of at least 0
    // (every component of a vector). Loaders refuse the rest by field name.
    template <class T> void positiveField(const char* name, T& v) {
        field(name, v);
        // Tested after the value was stored, so where reject does nothing the refused value stays
        // in v.
        if (loading() && !allAbove(v, true)) reject(name, "expected a value above 0");
    }
    template <class T> void nonNegativeField(const char* name, T& v) {
        field(name, v);
        if (loading() && !allAbove(v, false)) reject(name, "expected a value of at least 0");
    }
    template <class T> void field(const char* name, T& v);

private:
    // Scalars compare directly; a vector fails on the first component that does not pass, so (1,
    // 0, 2) is refused by positiveField but accepted by nonNegativeField. A NaN fails both, since
    // its comparisons are false.
    template <class T> static bool allAbove(const T& v, bool strict) {
        if constexpr (std::is_arithmetic_v<T>) return strict ? v > 0 : v >= 0;
        else {
            for (int i = 0; i < T::length(); ++i)
                if (!(strict ? v[i] > 0 : v[i] >= 0)) return false;
            return true;
        }
    }
};

namespace detail {
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using type = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using type = T; };
template <class T> struct IsSharedAsset : std::false_type {};
// True for shared pointers to classes derived from Asset, which is_base_of needs as complete
// types. Another shared_ptr ends up at value() in field() and, with no overload to match, does not
// compile.
template <class T> struct IsSharedAsset<std::shared_ptr<T>> : std::bool_constant<std::is_base_of_v<Asset, T>> { using type = T; };

template <class T>
struct RefAccessImpl final : RefAccess {
    Ref<T>& r;
    explicit RefAccessImpl(Ref<T>& ref) : r(ref) {}
    GameObject* target() const override {
        // get() gives null for a target that is gone or dead, so a stale reference looks like an
        // empty one to the reflector.
        T* t = r.get();
        if (!t) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) return t;
        else return t->gameObject();
    }
    // Null clears the reference and counts as success. A GameObject or Transform is taken straight
    // from obj; other types go through getComponent, and when obj has none the old reference stays
    // and the caller gets false.
    bool assign(GameObject* obj) override {
        if (!obj) { r.reset(); return true; }
        if constexpr (std::is_same_v<T, GameObject>) { r = Ref<T>(obj); return true; }
        else if constexpr (std::is_same_v<T, Transform>) { r = Ref<T>(obj->transform()); return true; }
        else {
            T* c = obj->getComponent<T>();
            if (!c) return false;
            r = Ref<T>(c);
            return true;
        }
    }
    const char* typeName() const override {
        if constexpr (std::is_same_v<T, GameObject>) return "GameObject";
        else if constexpr (requires { T::kTypeName; }) return T::kTypeName;
        else return "Component";
    }
};

template <class T>
struct AssetAccessImpl final : AssetAccess {
    std::shared_ptr<T>& p;
    explicit AssetAccessImpl(std::shared_ptr<T>& ptr) : p(ptr) {}
    std::string path() const override { return p ? p->path : std::string(); }
    bool isSet() const override { return p != nullptr; }
    bool load(Resources& res, const std::string& path) override {
        // The old asset is let go even when the load fails, as p is then null.
        p = res.load<T>(path, false);
        return p != nullptr;
    }
    void clear() override { p.reset(); }
    const char* kind() const override { return T::kKind; }
};

template <class T>
struct ListAccessImpl final : ListAccess {
    std::vector<T>& v;
    explicit ListAccessImpl(std::vector<T>& vec) : v(vec) {}
    size_t size() const override { return v.size(); }
    void resize(size_t n) override { v.resize(n); }
    void element(size_t i, Reflector& r) override {
        if (i < v.size()) {
            // std::vector<bool> hands out proxies, not bool references, so the element travels
            // through a real bool and is written back.
            if constexpr (std::is_same_v<T, bool>) {
                bool b = v[i];
                r.field("", b);
                v[i] = b;
            } else {
                r.field("", v[i]);
            }
        }
    }
    void scratch(Reflector& r) override {
        if constexpr (std::is_same_v<T, bool>) {
            bool b = false;
            r.field("", b);
        } else {
            // A default-built element that dies with this call: what the reflector writes into it
            // is lost and the vector keeps its size.
            T e{};
            r.field("", e);
        }
    }
};

template <class T>
struct StructAccessImpl final : StructAccess {
    T& s;
    explicit StructAccessImpl(T& st) : s(st) {}
    void reflect(Reflector& r) override { s.reflect(r); }
};
}  // namespace detail

// An enum goes through an int copy that is written back, so a reflector can change it. A vector of
// shared textures takes the vector branch first; its element() calls field() again, which then
// takes the asset branch. A type that matches no branch needs a value() overload.
template <class T>
void Reflector::field(const char* name, T& v) {
    if constexpr (std::is_enum_v<T>) {
        int i = static_cast<int>(v);
        enumeration(name, i);
        v = static_cast<T>(i);
    } else if constexpr (detail::IsRef<T>::value) {
        detail::RefAccessImpl<typename detail::IsRef<T>::type> a(v);
        reference(name, a);
    } else if constexpr (detail::IsSharedAsset<T>::value) {
        detail::AssetAccessImpl<typename detail::IsSharedAsset<T>::type> a(v);
        asset(name, a);
    } else if constexpr (detail::IsVector<T>::value) {
        detail::ListAccessImpl<typename detail::IsVector<T>::type> a(v);
        list(name, a);
    } else if constexpr (Reflectable<T>) {
        detail::StructAccessImpl<T> a(v);
        structure(name, a);
    } else {
        value(name, v);
    }
}

}  // namespace eng
