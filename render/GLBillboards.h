// GLBillboards.h — a drawable set of upright sprites that turn their face to the
// camera about the vertical axis, each showing one tile of a shared picture atlas.
// Every draw sorts them far to near; a transparent set blends them without depth
// writes. The set is typed by the record each sprite is (GLBillboardInfo, or a record
// derived from it such as a tree's), so that its list holds nothing else. Needs
// GLObject, GLBillboardInfo, GLMaterial, the foundation containers and a current
// OpenGL context when drawn.
#pragma once

#include "foundation/DSArray.h"
#include "foundation/DSSortedArray.h"
#include "render/GLBillboardInfo.h"
#include "render/GLMaterial.h"
#include "render/GLObject.h"

template <class Info = GLBillboardInfo> class GLBillboards : public GLObject {
  public:
    DSSortedArray<Info, 1> billboards;   // the sprites, farthest first after a draw
    DSArray<GLMaterial, 1> materials{1}; // each held with a reference
    int tilesPerRow;                     // the atlas has tilesPerRow² equal tiles

    // Room for `capacity` sprites to start with (the list grows by as many). The
    // material (a new default one when null) becomes material 0.
    GLBillboards(int capacity, int tilesPerRow, GLMaterial* material);
    ~GLBillboards() override;

    // Takes a reference on the material and returns its index.
    int AddMaterial(GLMaterial* material);
    // Appends a sprite centred at (x, y, z) and widens the clipping radius to hold it;
    // false when the set is full (65535 sprites).
    virtual bool AddBillboard(float x, float y, float z, float width, float height, int tile, bool mirrored,
                              int material);

    void Draw(GLCamera& camera) override;
    // Alpha-tested, unless transparent.
    bool DrawsSolid() override { return !transparent; }

  protected:
    // Appends the sprite and widens the radius, or deletes it when the set is full.
    bool Append(Info* info);
    // How far the sprite's top corners lean, as a fraction of its half width.
    virtual float Lean(const Info& info) const {
        (void)info;
        return 0.0f;
    }
};

// Built once, in GLBillboards.cpp, as is the tree stands' kind (GLTrees.h).
extern template class GLBillboards<GLBillboardInfo>;
