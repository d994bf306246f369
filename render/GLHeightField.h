// GLHeightField.h — an island: a grid built from a greyscale height picture, drawn
// unlit with a colour texture and, where the driver allows, a detail texture added
// signed on texture unit 1. Four levels of detail chosen by distance; cells wholly
// below the water level are not drawn, cells across it are kept in shore lists that
// the mirrored pass clips at the water. Answers height queries for placing trees and
// keeping cameras above the ground. Needs GLObject, GLMaterial, DRImage, the extension
// table and a current OpenGL context when built and drawn.
#pragma once

#include "data/DRImage.h"
#include "render/GLMaterial.h"
#include "render/GLObject.h"

#include <GL/gl.h>
#include <vector>

class GLHeightField : public GLObject {
  public:
    int listCount = 0;   // 4, or 8 with a water level above 0; 0 when nothing was built
    GLuint listBase = 0; // + 0 … 3: land at detail levels 0 … 3; + 4 … 7: shore cells
    GLMaterial* material;
    float sizeX;          // extent along the local x axis
    float sizeZ;          // extent along the local z axis
    float height;         // local height of a pixel value of 255
    float level;          // water level in local height units
    int detailRepeat;     // repeats of the detail texture across the field
    DRImage* heightImage; // owned; kept for height queries

    // The largest square a field is built from, in pixels a side: its lists at four
    // levels of detail take about 110 MB there, and grow with the square of the side.
    static constexpr int kMaxSide = 1024;

    // Takes the picture (deleted with the field) and a reference on the material (a
    // default one when null), and compiles the lists. The picture is read as a square
    // of its smaller side; of a colour picture the first channel counts. A square
    // larger than kMaxSide throws Exception, and the picture stays the caller's.
    GLHeightField(DRImage* heightImage, GLMaterial* material, float sizeX, float sizeZ, float height,
                  float level, int detailRepeat);
    ~GLHeightField() override;

    void Draw(GLCamera& camera) override;

    // The local height at local (x, z), minus the level; 0 outside the field.
    float Height(float x, float z) const;
    // The same at a world position (x, z), turned into the field's axes.
    float HeightAt(float x, float z) const;

    // Pixels along each side of the square the field is built from (0 without one).
    int Side() const { return side; }
    // The level of detail (0 … 3) drawn for this camera position.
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

  private:
    // One block: its lists (land at levels 0 … 3, then shore) and the sphere around it
    // in the field's coordinates.
    struct Block {
        GLuint lists = 0;
        M3Vector centre;
        float radius = 0.0f;
        float key = 0.0f; // distance from the eye in the current draw
    };

    // hp(row, column): the pixel as a local height.
    float PixelHeight(int row, int column) const;
    void Vertex(int row, int column, float u, bool multitexture) const;
    // Land and shore of the cells with rows r0 … r1 − step and columns c0 … c1 − step.
    void CompileLand(int r0, int r1, int c0, int c1, int step, bool multitexture) const;
    void CompileShore(int r0, int r1, int c0, int c1, int step, bool multitexture) const;
    void CompileBlocks(bool multitexture);
    // Calls one list (0 … 7) of every block SortVisibleBlocks kept.
    void CallVisibleBlocks(int list);
    // The blocks in the camera's view (or its mirrored pass's), nearest first.
    void SortVisibleBlocks(const GLCamera& camera);

    std::vector<Block> blocks;
    std::vector<const Block*> visible; // this draw's blocks in view, nearest first

    int side = 0;
    int stride = 0;
    int bytesPerPixel = 1;
};
