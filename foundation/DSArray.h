// DSArray.h — a growable pointer array that owns its elements: removing, clearing and
// destroying the array deletes them.
#pragma once

#include "foundation/DSStaticArray.h"

// How an owning container frees one element. Names (char) are allocated as arrays.
template <class T> struct DSDeleter {
    static void Free(T* p) { delete p; }
};
template <> struct DSDeleter<char> {
    static void Free(char* p) { delete[] p; }
};

template <class T, int owns = 1> class DSArray : public DSStaticArray<T*> {
    static_assert(owns == 1, "DSArray always owns its elements");
    using Base = DSStaticArray<T*>;

public:
    DSArray() = default;
    explicit DSArray(uint16_t n) : Base(n) {
        for (uint16_t i = 0; i < n; ++i) this->items[i] = nullptr;
    }
    ~DSArray() { DeleteElements(); }

    void Clear() {
        DeleteElements();
        this->count = 0;
    }

    // Deletes p and closes the gap, keeping the order; false when p is not in the array.
    bool Remove(T* p) {
        for (uint16_t i = 0; i < this->count; ++i) {
            if (this->items[i] != p) continue;
            if (p) DSDeleter<T>::Free(p);
            --this->count;
            for (uint16_t k = i; k < this->count; ++k) this->items[k] = this->items[k + 1];
            this->items[this->count] = nullptr;
            return true;
        }
        return false;
    }

private:
    void DeleteElements() {
        for (uint16_t i = 0; i < this->count; ++i) {
            if (this->items[i]) DSDeleter<T>::Free(this->items[i]);
            this->items[i] = nullptr;
        }
    }
};
