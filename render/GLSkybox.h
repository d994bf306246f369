// GLSkybox.h — a background of textured display lists drawn at the far plane, without
// lighting or fog: list i with texture i. Subclasses compile the geometry into the lists.
// Needs GLBackground, GLTexture, OpenGL and a current context when built.
#pragma once

#include "render/GLBackground.h"
#include "render/GLTexture.h"
#include "render/Held.h"

class GLSkybox : public GLBackground {
  public:
    // Holds the count textures and reserves count empty display lists.
    GLSkybox(int count, GLTexture** textures, int blendSource, int blendDestination);
    // Releases the textures and deletes the lists.
    ~GLSkybox() override;

    // Over an earlier layer (overlay) it blends with the stored factors. Its depth is
    // the far value and is not written: with the depth test on, it shows only where
    // nothing was drawn since the depth buffer was cleared.
    void Draw(bool overlay) override;
    bool FillsOnlyEmptyPixels() const override { return true; }

    GLuint listBase; // list listBase + i is drawn with texture i
    int count;
    Held<GLTexture>* textures;

  protected:
    // The focal length in pixels (the viewport's half height times the projection's
    // cot(fov / 2)) from which the faces are seen magnified, so that their mip-maps'
    // first level is what is sampled: from there on they are drawn without mip-maps,
    // which spares the rasteriser the choice of level. 0: always with mip-maps.
    float magnifiedFrom = 0.0f;
};
