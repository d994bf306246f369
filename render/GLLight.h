// GLLight.h — a drawable that is also an OpenGL light: the world gives it one of the
// eight light units each frame (Enable), places it again after the mirrored pass
// (Place), and draws it as a halo. The sun is a directional light kept apart by the
// world. Needs GLObject and GLTexture (reference counted).
#pragma once

#include "foundation/GLColor.h"
#include "foundation/M3Vector.h"
#include "render/GLObject.h"
#include "render/Held.h"

class GLTexture;

class GLLight : public GLObject {
  public:
    GLColor colour{1.0f, 1.0f, 1.0f, 1.0f}; // diffuse and specular, and the halo's colour
    float haloSize;                         // half the edge of the halo sprite
    Held<GLTexture> haloTexture;            // the halo picture
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    M3Vector direction;       // spot direction; for a directional light, towards the light
    bool directional = false; // a light at infinity (the sun)
    float spotExponent = 0.0f;
    int spotCutoff = 180; // degrees; 180 is no spot

    // Culled as a point and drawn with the transparent objects. Holds a reference on
    // the halo texture (none when it is null).
    GLLight(GLTexture* haloTexture, float haloSize);
    ~GLLight() override;

    // Sets up light unit GL_LIGHT0 + index from the fields and places it.
    void Enable(int index);
    // Sends position and spot direction to unit GL_LIGHT0 + index under the current
    // modelview matrix.
    void Place(int index);
    // The halo.
    void Draw(GLCamera& camera) override;

  protected:
    // Pushes the matrix and the state it changes and draws the halo additively,
    // unlit, unfogged, without depth writes (depth writes are on again when it
    // returns); the modelview matrix it drew under is left in `modelview`. Until
    // EndHalo pops both, more may be drawn the same way.
    void BeginHalo(float modelview[16]);
    void EndHalo();
};
