#pragma once
// Keys (integers or pointers) to values by open addressing over a
// power-of-two table: a multiply and a shift per lookup, where a node map
// takes a division and a pointer chase. The physics looks things up in it
// many times a frame (ray-grid columns a ray crosses, moved bodies).
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

template <class K, class V>
class OpenTable {
public:
    V* find(K key) {
        if (slots_.empty()) return nullptr;
        for (size_t i = slot(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    const V* find(K key) const { return const_cast<OpenTable*>(this)->find(key); }
    // A copy of the value, or a default one when the key is not there.
    V get(K key) const {
        const V* v = find(key);
        return v ? *v : V{};
    }
    V& operator[](K key) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = slot(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used) {
                s.used = true;
                s.key = key;
                ++used_;
                return s.value;
            }
            if (s.key == key) return s.value;
        }
    }
    void set(K key, V v) { (*this)[key] = std::move(v); }
    void erase(K key) {
        if (slots_.empty()) return;
        size_t i = slot(key);
        for (;; i = (i + 1) & mask_) {
            if (!slots_[i].used) return;
            if (slots_[i].key == key) break;
        }
        // Later entries of the run move up into the gap where their home allows.
        for (size_t j = i;;) {
            j = (j + 1) & mask_;
            if (!slots_[j].used) break;
            const size_t k = slot(slots_[j].key);
            if (i <= j ? (k <= i || k > j) : (k <= i && k > j)) {
                slots_[i] = std::move(slots_[j]);
                i = j;
            }
        }
        slots_[i] = Slot{};
        --used_;
    }

private:
    struct Slot {
        K key{};
        bool used = false;
        V value{};
    };
    static unsigned long long bits(K key) {
        if constexpr (std::is_pointer_v<K>) return (unsigned long long)(uintptr_t)key;
        else return (unsigned long long)key;
    }
    size_t slot(K key) const { return (size_t)((bits(key) * 0x9E3779B97F4A7C15ull) >> shift_) & mask_; }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        const size_t n = old.empty() ? 64 : old.size() * 2;
        slots_ = std::vector<Slot>(n);
        mask_ = n - 1;
        shift_ = 64;
        for (size_t k = n; k > 1; k >>= 1) --shift_;
        used_ = 0;
        for (Slot& s : old)
            if (s.used) (*this)[s.key] = std::move(s.value);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0, used_ = 0;
    int shift_ = 64;
};

}  // namespace eng
