// GLBumpMaterial.h — a material that also carries emboss bump inputs: a relief
// strength and a bump map (a height map and its inverse as two textures). Only a
// bumped mesh reads them; to every other drawable it is a plain material.
// Needs GLMaterial, GLTexture and DRImage.
#pragma once

#include "data/DRImage.h"
#include "render/GLMaterial.h"
#include "render/Held.h"

// The height map and the inverted height map of a relief, shared by reference count.
class GLBumpMap : public Reference {
  public:
    // Holds both textures.
    GLBumpMap(GLTexture* height, GLTexture* inverted);
    // Builds both repeating textures from a picture's brightness (its first channel);
    // the picture stays the caller's and is not changed.
    explicit GLBumpMap(const DRImage* picture);

    void Destroy() override;
    GLBumpMap* AddRef() override {
        Reference::AddRef();
        return this;
    }

    Held<GLTexture> height;
    Held<GLTexture> inverted;

  protected:
    ~GLBumpMap() override = default;
};

class GLBumpMaterial : public GLMaterial {
  public:
    GLBumpMaterial() = default;

    // Releases the bump map, then what a material releases.
    void Destroy() override;
    GLBumpMaterial* AddRef() override {
        Reference::AddRef();
        return this;
    }
    // Holds the map (releasing a previous one); null removes it.
    void SetBumpMap(GLBumpMap* map);

    float bumpStrength = 0.0f; // 0: no bump pass
    Held<GLBumpMap> bumpMap;   // none: no bump pass

  protected:
    ~GLBumpMaterial() override = default;
};
