// DSSortableObject.h — base of anything a sorted array can order: it supplies a float key.
#pragma once

class DSSortableObject {
public:
    virtual ~DSSortableObject() = default;
    virtual float GetSortKey() = 0;
};
