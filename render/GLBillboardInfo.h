// GLBillboardInfo.h — one sprite of a billboard set: its size, its centre in the set's
// coordinates, the atlas tile it shows (mirrored or not), its material and the
// squared distance to the camera that orders the set's drawing. Needs GLSpriteRect,
// M3Vector and DSSortableObject.
#pragma once

#include "foundation/DSSortableObject.h"
#include "foundation/M3Vector.h"
#include "render/GLSpriteRect.h"

class GLBillboardInfo : public GLSpriteRect, public M3Vector, public DSSortableObject {
  public:
    int material;             // index into the set's materials
    int tile;                 // atlas tile, counted row by row from 0
    bool mirrored;            // the tile shown mirrored left to right
    float distanceKey = 0.0f; // squared distance to the camera at the last draw

    GLBillboardInfo(float x, float y, float z, float width, float height, int tile, bool mirrored,
                    int material)
        : GLSpriteRect(width, height), M3Vector(x, y, z), material(material), tile(tile), mirrored(mirrored) {
    }

    float GetSortKey() override { return distanceKey; }
};
