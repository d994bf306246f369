// GLSunLight.h — the world's sun: a directional light placed 1000 units from the
// camera every frame, drawn as a large halo, with a chain of lens flares across the
// view whenever nothing covers the sun's centre pixel. Needs GLLight, GLFlare, GLCamera
// and rand() (the flares are drawn from it when the sun is built).
#pragma once

#include "render/GLFlare.h"
#include "render/GLLight.h"
#include "render/Held.h"

class GLSunLight : public GLLight {
  public:
    int flareCount;               // 0 or less: no flares and no depth read
    GLFlare* flares;              // flareCount records, owned; null without flares
    float flareScale;             // applied to every flare's size
    Held<GLTexture> flareTexture; // 2 × 2 flare tiles; may be null

    // Where the flare chain lies for a camera: the sun's image on the flare plane, the
    // axis from it to the view centre, and the brightness of the chain.
    struct FlareAxis {
        M3Vector image;
        M3Vector axis;
        float brightness;
    };

    // The halo is size × 1000 units; the direction (towards the sun) is normalised.
    // Takes a reference on both textures and draws the flares' sizes and colours from
    // rand(). Without a flare texture no flares are drawn.
    GLSunLight(GLTexture* haloTexture, float size, const M3Vector& direction, GLTexture* flareTexture,
               int flareCount, float flareScale);
    ~GLSunLight() override;

    // The halo, and the flares when the sun is unobstructed.
    void Draw(GLCamera& camera) override;

    FlareAxis GetFlareAxis(const GLCamera& camera) const;
    // Projects the sun's position through the current matrices and reads that one
    // depth value: true when nothing has been drawn there since the depth buffer was
    // cleared. A position that projects outside the viewport counts as covered.
    bool IsUnobstructed() const;

    GLSunLight(const GLSunLight&) = delete;
    GLSunLight& operator=(const GLSunLight&) = delete;

  private:
    void DrawFlares(const GLCamera& camera, const float view[16], const float modelview[16]);
};
