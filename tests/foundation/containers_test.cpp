// Containers: growth by step, ownership, removal, the quicksort's order, the frame-to-
// frame re-sort, chain cursor.
#include "foundation/DSArray.h"
#include "foundation/DSList.h"
#include "foundation/DSSortableObject.h"
#include "foundation/DSSortedArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts its own destructions so ownership can be checked.
struct Tracked : DSSortableObject {
    float key;
    int* deaths;
    Tracked(float k, int* d) : key(k), deaths(d) {}
    ~Tracked() override { ++*deaths; }
    float GetSortKey() override { return key; }
};

TEST(DSStaticArray, DefaultConstructedGrowsOneSlotAtATime) {
    DSStaticArray<int*> a;
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.items, nullptr);
    int v[3];
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(a.Add(&v[i]));
        EXPECT_EQ(a.capacity, i + 1);
    }
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a[2], &v[2]);
}

TEST(DSStaticArray, FullArrayGrowsByItsStepKeepingIndices) {
    DSStaticArray<int*> a(8);
    int v[9];
    for (int i = 0; i < 9; ++i) a.Add(&v[i]);
    EXPECT_EQ(a.capacity, 16);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a.items[i], &v[i]);
}

TEST(DSStaticArray, StopsAtSixteenBitCount) {
    DSStaticArray<int*> a(0x4000);
    int v;
    for (int i = 0; i < 0xFFFF; ++i) ASSERT_TRUE(a.Add(&v));
    EXPECT_EQ(a.capacity, 0xFFFF);
    EXPECT_FALSE(a.Add(&v));
    EXPECT_EQ(a.count, 0xFFFF);
}

TEST(DSArray, RemoveMiddleClosesGapAndDeletesOnlyThatElement) {
    int deaths = 0;
    DSArray<Tracked, 1> a(4);
    auto* x = new Tracked(1, &deaths);
    auto* y = new Tracked(2, &deaths);
    auto* z = new Tracked(3, &deaths);
    a.Add(x);
    a.Add(y);
    a.Add(z);
    EXPECT_TRUE(a.Remove(y));
    EXPECT_EQ(deaths, 1);
    ASSERT_EQ(a.count, 2);
    EXPECT_EQ(a.items[0], x);
    EXPECT_EQ(a.items[1], z);
    EXPECT_EQ(a.items[2], nullptr);

    Tracked stranger(0, &deaths);
    EXPECT_FALSE(a.Remove(&stranger));
    EXPECT_EQ(a.count, 2);

    a.Clear();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 4); // the block stays for refilling
}

TEST(DSArray, DestructionDeletesEveryElementOnce) {
    int deaths = 0;
    {
        DSArray<Tracked, 1> a(1);
        for (int i = 0; i < 5; ++i) a.Add(new Tracked(0, &deaths));
        a.Add(nullptr);
    }
    EXPECT_EQ(deaths, 5);
}

TEST(DSArray, OwnsCharNamesAllocatedAsArrays) {
    DSArray<char, 1> names(8);
    char* n = new char[16];
    n[0] = 0;
    names.Add(n);
    EXPECT_TRUE(names.Remove(n)); // freed with delete[]: ASan checks the pairing
}

std::vector<float> SortedKeys(std::vector<float> keys, int start = 0, int end = -1) {
    int deaths = 0;
    DSSortedArray<Tracked, 1> a(static_cast<uint16_t>(keys.size()));
    for (float k : keys) a.Add(new Tracked(k, &deaths));
    a.Sort(start, end < 0 ? a.count - 1 : end);
    std::vector<float> out;
    for (int i = 0; i < a.count; ++i) out.push_back(a.items[i]->key);
    return out;
}

TEST(DSSortedArray, SortsLargestKeyFirst) {
    struct Case {
        std::vector<float> in, out;
    };
    const Case cases[] = {
        {{5, 9, 1}, {9, 5, 1}},
        {{1, 5, 9}, {9, 5, 1}},
        {{9, 5, 1}, {9, 5, 1}},
        {{7}, {7}},
        {{3, 3, 3, 3}, {3, 3, 3, 3}},
        {{2, 8, 2, 8, 5, 0, -1, 100}, {100, 8, 8, 5, 2, 2, 0, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(SortedKeys(c.in), c.out);
}

TEST(DSSortedArray, SortsOnlyTheGivenRange) {
    EXPECT_EQ(SortedKeys({1, 2, 3, 4, 5}, 1, 3), (std::vector<float>{1, 4, 3, 2, 5}));
    EXPECT_EQ(SortedKeys({1, 2}, 1, 1), (std::vector<float>{1, 2}));
}

TEST(DSSortedArray, LargeSortedAndTiedInputsFinish) {
    std::vector<float> ascending, tied(3000, 4.0f);
    for (int i = 0; i < 5000; ++i) ascending.push_back(static_cast<float>(i));
    std::vector<float> out = SortedKeys(ascending);
    EXPECT_EQ(out.front(), 4999.0f);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_EQ(SortedKeys(tied), tied);
}

// The re-sort orders as the quicksort does, from any starting order, and keeps equal
// keys where they were (the quicksort gives them no order, so the identity of each
// element is checked there, not the sequence).
TEST(DSSortedArray, ResortOrdersAsSortAndKeepsTiesInPlace) {
    const std::vector<std::vector<float>> inputs = {
        {}, {7}, {1, 5, 9}, {9, 5, 1}, {5, 9, 1}, {2, 8, 2, 8, 5, 0, -1, 100}, {9, 8, 6, 7, 5, 4, 2, 3, 1},
    };
    for (const std::vector<float>& keys : inputs) {
        int deaths = 0;
        DSSortedArray<Tracked, 1> a(static_cast<uint16_t>(keys.size() + 1));
        for (float k : keys) a.Add(new Tracked(k, &deaths));
        a.Resort();
        std::vector<float> out;
        for (int i = 0; i < a.count; ++i) out.push_back(a.items[i]->key);
        EXPECT_EQ(out, SortedKeys(keys));
    }
    int deaths = 0;
    DSSortedArray<Tracked, 1> tied(4);
    Tracked* order[4] = {new Tracked(1, &deaths), new Tracked(3, &deaths), new Tracked(1, &deaths),
                         new Tracked(3, &deaths)};
    for (Tracked* t : order) tied.Add(t);
    tied.Resort();
    EXPECT_EQ(tied.items[0], order[1]);
    EXPECT_EQ(tied.items[1], order[3]);
    EXPECT_EQ(tied.items[2], order[0]);
    EXPECT_EQ(tied.items[3], order[2]);
}

TEST(DSChain, CursorRunsOffTheEndAndStaysThere) {
    DSChain chain;
    EXPECT_EQ(chain.Next(), nullptr);
    auto* a = new DSChainNode;
    auto* b = new DSChainNode;
    chain.Append(a);
    chain.Append(b);
    EXPECT_EQ(chain.count, 2);
    EXPECT_EQ(chain.cursor, a);
    EXPECT_EQ(chain.Next(), b);
    EXPECT_EQ(chain.Next(), nullptr);
    EXPECT_EQ(chain.cursor, nullptr);
    EXPECT_EQ(chain.Next(), nullptr);
    chain.Clear();
    EXPECT_EQ(chain.count, 0);
    EXPECT_EQ(chain.first, nullptr);
    EXPECT_EQ(chain.last, nullptr);
}

TEST(DSList, IteratesInOrderAndDeletesPayloadsOnce) {
    int deaths = 0;
    {
        DSList<Tracked, 1> list;
        EXPECT_EQ(list.First(), nullptr);
        for (int i = 0; i < 3; ++i) list.Add(new Tracked(static_cast<float>(i), &deaths));
        std::vector<float> seen;
        for (Tracked* t = list.First(); t; t = list.Next()) seen.push_back(t->key);
        EXPECT_EQ(seen, (std::vector<float>{0, 1, 2}));
    }
    EXPECT_EQ(deaths, 3);
}

} // namespace
