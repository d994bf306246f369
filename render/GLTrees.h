// GLTrees.h — a stand of trees: a billboard set whose sprites sway, each top edge
// sliding sideways and back in a sawtooth rhythm with the tree's own random phase,
// and the planting of a forest on an island's ground above a tree line. Needs
// GLBillboards, GLTreeInfo, GLHeightField, the frame clock and rand().
#pragma once

#include "render/GLBillboards.h"
#include "render/GLHeightField.h"
#include "render/GLTreeInfo.h"

extern template class GLBillboards<GLTreeInfo>; // built in GLBillboards.cpp

class GLTrees : public GLBillboards<GLTreeInfo> {
  public:
    float swayPeriod;    // seconds; 0 for still trees
    float swayAmplitude; // lean at the top of the sway, a fraction of the half width

    // Positions a planting draws before it gives up: plenty for islands whose ground
    // above the tree line covers a few per cent of the field.
    static constexpr int kPlantingAttempts = 1 << 18;

    GLTrees(int capacity, int tilesPerRow, GLMaterial* material, float swayPeriod, float swayAmplitude);

    // Appends a tree with a random sway phase; false when the stand is full.
    bool AddTree(float x, float y, float z, float width, float height, int tile, bool mirrored, int material);
    // A sprite of a stand is a tree, with a random sway phase too.
    bool AddBillboard(float x, float y, float z, float width, float height, int tile, bool mirrored,
                      int material) override;

    // Plants up to `count` trees of 6 × 6 units on the island's ground where it stands
    // above the tree line, in the island's local coordinates: random whole-unit points
    // of the field, tiles 1, 2, 3, 0, … and the first half mirrored. Stops after
    // maxAttempts drawn points and returns how many trees it planted.
    int Plant(const GLHeightField& island, int count, float treeLine, int maxAttempts = kPlantingAttempts);

    // The lean at a time (clock plus phase): rising from 0 to the amplitude over the
    // first two thirds of each period, falling back over the last third.
    static float Sway(float time, float period, float amplitude);

  protected:
    float Lean(const GLTreeInfo& tree) const override;
};
