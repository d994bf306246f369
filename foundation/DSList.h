// DSList.h — a typed list on top of DSChain; each node owns its payload.
#pragma once

#include "foundation/DSArray.h"
#include "foundation/DSChain.h"

template <class T, int owns = 1> class DSListNode : public DSChainNode {
public:
    T* data;
    explicit DSListNode(T* p) : data(p) {}
    ~DSListNode() override {
        if (data) DSDeleter<T>::Free(data);
    }
};

template <class T, int owns = 1> class DSList : public DSChain {
    static_assert(owns == 1, "DSList always owns its payloads");

public:
    void Add(T* p) { Append(new DSListNode<T, owns>(p)); }

    T* First() {
        cursor = first;
        return cursor ? static_cast<DSListNode<T, owns>*>(cursor)->data : nullptr;
    }
    T* Next() {
        DSChainNode* node = DSChain::Next();
        return node ? static_cast<DSListNode<T, owns>*>(node)->data : nullptr;
    }
};
