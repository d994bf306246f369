// DSChain.h — a singly linked chain of nodes that owns them, with one iteration cursor.
#pragma once

#include <cstdint>

class DSChainNode {
public:
    DSChainNode* next = nullptr;
    virtual ~DSChainNode() = default;
};

class DSChain {
public:
    uint16_t count = 0;
    DSChainNode* first = nullptr;
    DSChainNode* last = nullptr;
    DSChainNode* cursor = nullptr;

    DSChain() = default;
    DSChain(const DSChain&) = delete;
    DSChain& operator=(const DSChain&) = delete;
    virtual ~DSChain() { Clear(); }

    void Append(DSChainNode* node) {
        if (!first) {
            first = node;
            cursor = node;
        } else {
            last->next = node;
        }
        last = node;
        ++count;
    }

    DSChainNode* Next() {
        if (!cursor) return nullptr;
        cursor = cursor->next;
        return cursor;
    }

    void Clear() {
        DSChainNode* node = first;
        while (node) {
            DSChainNode* following = node->next;
            delete node;
            node = following;
        }
        first = last = cursor = nullptr;
        count = 0;
    }
};
