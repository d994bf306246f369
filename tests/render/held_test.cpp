// held_test.cpp — Held, the counted reference: every holder made or copied takes a
// reference, every holder that goes or is assigned over gives its own back, and the
// last one destroys the resource exactly once.
#include "render/Held.h"
#include "render/Reference.h"

#include <gtest/gtest.h>
#include <utility>

namespace {
struct Counted : Reference {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    void Destroy() override {
        ++*destroyed;
        delete this;
    }
    int* destroyed;
};
} // namespace

TEST(Held, TakesAndGivesBackOneReferencePerHolder) {
    int destroyed = 0;
    auto* thing = new Counted(&destroyed);
    {
        Held<Counted> first(thing);
        EXPECT_EQ(thing->refCount, 1);
        Held<Counted> copy(first);
        EXPECT_EQ(thing->refCount, 2);
        Held<Counted> moved(std::move(copy));
        EXPECT_EQ(thing->refCount, 2);
        EXPECT_EQ(copy.get(), nullptr);
        Held<Counted> assigned;
        assigned = first;
        EXPECT_EQ(thing->refCount, 3);
        const Held<Counted>& same = assigned;
        assigned = same; // assigning a holder to itself keeps its reference
        EXPECT_EQ(thing->refCount, 3);
        assigned = Held<Counted>();
        EXPECT_EQ(thing->refCount, 2);
        EXPECT_EQ(moved->refCount, 2);
        EXPECT_EQ(static_cast<Counted*>(first), thing);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Held, AssigningOverTheLastHolderDestroysTheOldResource) {
    int destroyed = 0;
    Held<Counted> held(new Counted(&destroyed));
    held = Held<Counted>(new Counted(&destroyed));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(held->refCount, 1);
    held = Held<Counted>(nullptr);
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(held);
}

TEST(Held, HandingOverLeavesTheReferenceWithItsNewOwner) {
    int destroyed = 0;
    auto* thing = new Counted(&destroyed);
    Counted* owned = nullptr;
    {
        Held<Counted> held(thing);
        owned = held.HandOver();
        EXPECT_EQ(held.get(), nullptr);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(owned->refCount, 1);
    owned->Release();
    EXPECT_EQ(destroyed, 1);
}
