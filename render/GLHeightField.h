// GLHeightField.h — an island: a grid built from a greyscale height picture, drawn
// unlit with a colour texture and, where the driver allows, a detail texture added
// signed on texture unit 1. Four levels of detail: the field's level is chosen by
// distance, and a block may be drawn coarser where that moves the ground by at most
// two pixels and its coasts by at most one (four times that in the reflection). Cells
// wholly below the water level are not drawn, cells across it are kept in shore lists
// that the mirrored pass clips at the water. The lists hold positions only: both
// units' texture coordinates are generated from them.
// Answers height queries for placing trees and keeping cameras above the ground.
// Needs GLObject, GLMaterial, DRImage, the extension table and a current OpenGL
// context when built and drawn.
#pragma once

#include "data/DRImage.h"
#include "render/GLMaterial.h"
#include "render/GLObject.h"
#include "render/Held.h"

#include <GL/gl.h>
#include <vector>

class GLHeightField : public GLObject {
  public:
    int listCount = 0;   // 4, or 8 with a water level above 0; 0 when nothing was built
    GLuint listBase = 0; // + 0 … 3: land at detail levels 0 … 3; + 4 … 7: shore cells
                         // (these set their own texture coordinate generation)
    Held<GLMaterial> material;
    float sizeX;          // extent along the local x axis
    float sizeZ;          // extent along the local z axis
    float height;         // local height of a pixel value of 255
    float level;          // water level in local height units
    int detailRepeat;     // repeats of the detail texture across the field
    DRImage* heightImage; // owned; kept for height queries

    // The largest square a field is built from, in pixels a side: its lists at four
    // levels of detail take about 90 MB there, and grow with the square of the side.
    static constexpr int kMaxSide = 1024;

    // Takes the picture (deleted with the field) and a reference on the material (a
    // default one when null), and compiles the lists. The picture is read as a square
    // of its smaller side; of a colour picture the first channel counts. A square
    // larger than kMaxSide throws Exception, and the picture stays the caller's.
    GLHeightField(DRImage* heightImage, GLMaterial* material, float sizeX, float sizeZ, float height,
                  float level, int detailRepeat);
    ~GLHeightField() override;

    // Draws the land, the shore cells or both, as the camera's waterPart asks.
    void Draw(GLCamera& camera) override;
    // Part for a field held by the world whose land cells all stand above the water:
    // upright, its water level at or above the world's water plane.
    AboveWater StandsAboveWater(const M3Matrix* parent) override;
    bool DrawsSolid() override { return true; }

    // The local height at local (x, z), minus the level; 0 outside the field.
    float Height(float x, float z) const;
    // The same at a world position (x, z), turned into the field's axes.
    float HeightAt(float x, float z) const;

    // Pixels along each side of the square the field is built from (0 without one).
    int Side() const { return side; }
    // The field's level of detail (0 … 3) for this camera position: no block is drawn
    // finer, distant blocks may be drawn coarser.
    int DetailLevel(const M3Vector& eye) const;
    // A cell with these corner heights crosses the water level: its first corner lies
    // on one side of it and another corner on the other.
    static bool IsShoreCell(float h00, float h01, float h10, float h11, float level);
    // How many blocks the last draw sent.
    int BlocksDrawn() const { return int(visible.size()); }

    // The field is compiled in square blocks of this many pixels a side, each with its
    // own lists, so that a draw sends only the blocks the camera can see; the whole
    // field's lists call the blocks' in turn.
    static constexpr int kBlockPixels = 32;
    static constexpr int kDetailLevels = 4;
    // A block is drawn coarser than its field's level where the coarser grid moves no
    // point of the ground by more than kPixelError pixels on the screen and its coasts,
    // sharp edges against the sea, by no more than kCoastPixelError.
    static constexpr float kPixelError = 2.0f;
    static constexpr float kCoastPixelError = 1.0f;
    // (Both GLCamera::kMirroredLeeway times more in the mirrored pass.)
    // The level each block was drawn at in the last draw, row by row of blocks.
    std::vector<int> BlockLevels() const;

  private:
    // One block: its lists (land at levels 0 … 3, then shore), its skirts (per level,
    // one list per edge), the sphere around it in the field's coordinates and how far
    // each level's grid lies from the finest one.
    struct Block {
        GLuint lists = 0;
        GLuint skirts = 0; // + 4 × level + edge (Edge)
        int row = 0, column = 0;
        M3Vector centre;
        float radius = 0.0f;
        float error[kDetailLevels] = {}; // heights, from level 0's grid
        float coast[kDetailLevels] = {}; // how far its coasts move sideways, in local units
        float key = 0.0f;                // distance from the eye in the current draw
        int level = 0;                   // level in the current draw
    };
    enum Edge { Top, Bottom, Left, Right }; // first row, last row, first column, last column

    // hp(row, column): the pixel as a local height.
    float PixelHeight(int row, int column) const;
    void Vertex(int row, int column) const;
    void Vertex(int row, int column, float y) const;
    // Object-linear texture coordinates on the active unit, the texture `repeat` times
    // across the field; enables the generation.
    void GenerateTextureCoordinates(float repeat) const;
    // Land and shore of the cells between rows r0 … r1 and columns c0 … c1, on the grid
    // lines a step apart from r0 and c0 (and the last line r1 or c1).
    void CompileLand(int r0, int r1, int c0, int c1, int step) const;
    void CompileShore(int r0, int r1, int c0, int c1, int step) const;
    // A wall hanging `depth` below one edge (never below the water), which closes the
    // gap to a neighbour drawn at another level.
    void CompileSkirt(Edge edge, int r0, int r1, int c0, int c1, int step, float depth) const;
    // The largest height difference between the pixels and that grid's triangles, and
    // how far (in pixels) from a coast the points lie that it puts across the water.
    struct GridError {
        float height = 0.0f;
        float coast = 0.0f;
    };
    GridError ErrorOfGrid(int r0, int r1, int c0, int c1, int step) const;
    float CoastDistance(int row, int column, int reach) const;
    void CompileBlocks();
    // Calls one list (0 … 7, at each block's own level) of every block SortVisibleBlocks
    // kept, and the skirts along its edges to neighbours at other levels.
    void CallVisibleBlocks(bool shore);
    // The blocks in the camera's view (or its mirrored pass's), nearest first, and the
    // level of every block.
    void SortVisibleBlocks(const GLCamera& camera, int fieldLevel);
    const Block* Neighbour(const Block& block, Edge edge) const;

    std::vector<Block> blocks;
    std::vector<const Block*> visible; // this draw's blocks in view, nearest first
    int blocksPerSide = 0;

    int side = 0;
    int stride = 0;
    int bytesPerPixel = 1;
};
