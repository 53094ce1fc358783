#pragma once
#include <memory>

namespace eng {

// A checked reference to an object or component: empty once the target is
// destroyed (at the end of the frame it was destroyed in).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : p_(p), raw_(p.get()) {}
    template <class U>
    Ref(const std::shared_ptr<U>& p) : p_(std::static_pointer_cast<T>(p)), raw_(static_cast<T*>(p.get())) {}
    Ref(T* raw) {
        if (raw) {
            p_ = std::static_pointer_cast<T>(raw->sharedSelf());
            raw_ = raw;
        }
    }

    // The target is alive while anything owns it: telling that is a read of
    // its count, where taking hold of it (and letting go) were two locked
    // writes, for every reference followed in a frame.
    T* get() const {
        if (!raw_ || p_.expired() || raw_->isDead()) return nullptr;
        return raw_;
    }
    std::shared_ptr<T> lock() const {
        auto s = p_.lock();
        return (s && !s->isDead()) ? s : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    void reset() {
        p_.reset();
        raw_ = nullptr;
    }
    // The same target (or both empty), told without taking hold of it.
    bool sameAs(const Ref& o) const { return !p_.owner_before(o.p_) && !o.p_.owner_before(p_); }

private:
    std::weak_ptr<T> p_;
    T* raw_ = nullptr;  // what p_ points at
};

}  // namespace eng
