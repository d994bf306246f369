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

    // Takes the picture (deleted with the field) and a reference on the material (a
    // default one when null), and compiles the lists. The picture is read as a square
    // of its smaller side; of a colour picture the first channel counts.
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

  private:
    // hp(row, column): the pixel as a local height.
    float PixelHeight(int row, int column) const;
    void Vertex(int row, int column, float u, bool multitexture) const;
    void CompileLand(GLuint list, int step, bool multitexture) const;
    void CompileShore(GLuint list, int step, bool multitexture) const;

    int side = 0;
    int stride = 0;
    int bytesPerPixel = 1;
};
