// DSSortedArray.h — an owning pointer array sorted by each element's float key,
// largest key first. The sort is a plain recursive quicksort on the first element
// of the range, in place; equal keys have no defined order.
#pragma once

#include "foundation/DSArray.h"

template <class T, int owns = 1> class DSSortedArray : public DSArray<T, owns> {
public:
    DSSortedArray() = default;
    explicit DSSortedArray(uint16_t n) : DSArray<T, owns>(n) {}

    // Sorts items[start..end] (inclusive) in descending key order.
    void Sort(int start, int end) {
        T** items = this->items;
        while (start < end) {
            const float pivot = Key(items[start]);
            int i = start;
            int j = end + 1;
            for (;;) {
                do {
                    ++i;
                } while (Key(items[i]) >= pivot && i < end);
                do {
                    --j;
                } while (Key(items[j]) <= pivot && j > start);
                if (j <= i) break;
                Swap(items[i], items[j]);
            }
            Swap(items[start], items[j]);
            // Recurse into the smaller side and loop on the larger one: same result as
            // sorting both halves recursively, with a stack depth of O(log n).
            if (j - start < end - j) {
                Sort(start, j - 1);
                start = j + 1;
            } else {
                Sort(j + 1, end);
                end = j - 1;
            }
        }
    }

    // Sorts the whole array into the same order as Sort wherever keys differ (equal keys
    // keep their order), by insertion: one pass over a list that is already nearly in
    // order, as one re-sorted every frame from the last frame's order is. Sort, whose
    // pivot is the range's first element, takes quadratic time on such a list.
    void Resort() {
        T** items = this->items;
        for (int i = 1; i < this->count; ++i) {
            T* item = items[i];
            const float key = Key(item);
            int j = i;
            for (; j > 0 && Key(items[j - 1]) < key; --j)
                items[j] = items[j - 1];
            items[j] = item;
        }
    }

private:
    static float Key(T* p) { return p->GetSortKey(); }
    static void Swap(T*& a, T*& b) {
        T* t = a;
        a = b;
        b = t;
    }
};
