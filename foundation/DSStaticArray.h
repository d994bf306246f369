// DSStaticArray.h — a growable block of pointers that does not own what they point to.
// Growth is by a fixed step, not by doubling; counts are 16-bit (at most 65535 elements).
#pragma once

#include <cstdint>
#include <cstring>

template <class P> class DSStaticArray;

template <class T> class DSStaticArray<T*> {
public:
    static constexpr uint16_t kMaxCount = 0xFFFF;

    uint16_t growBy;
    uint16_t capacity;
    uint16_t count;
    T** items;

    DSStaticArray() : growBy(1), capacity(0), count(0), items(nullptr) {}
    explicit DSStaticArray(uint16_t n) : growBy(n), capacity(n), count(0), items(n ? new T*[n] : nullptr) {}
    DSStaticArray(const DSStaticArray&) = delete;
    DSStaticArray& operator=(const DSStaticArray&) = delete;
    ~DSStaticArray() { delete[] items; }

    // Appends p. Returns false (storing nothing) only when the array already holds 65535 elements.
    bool Add(T* p) {
        if (count == capacity) {
            if (capacity == kMaxCount) return false;
            // A step of 0 would never make room; grow by one slot at least.
            const uint32_t step = growBy ? growBy : 1;
            const uint32_t wanted = capacity + step;
            const uint16_t newCapacity = static_cast<uint16_t>(wanted > kMaxCount ? kMaxCount : wanted);
            T** block = new T*[newCapacity];
            if (capacity) std::memcpy(block, items, sizeof(T*) * capacity);
            std::memset(block + capacity, 0, sizeof(T*) * (newCapacity - capacity));
            delete[] items;
            items = block;
            capacity = newCapacity;
        }
        items[count++] = p;
        return true;
    }

    T* operator[](int i) const { return items[i]; }
};
