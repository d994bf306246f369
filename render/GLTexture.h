// GLTexture.h — a shared, mip-mapped OpenGL texture made from a decoded picture.
// Destroying it deletes its texture name. Needs OpenGL, GLU, Reference and DRImage;
// a current OpenGL context for creation, binding and destruction.
#pragma once

#include "render/Reference.h"

#include <GL/gl.h>

class DRImage;

class GLTexture : public Reference {
  public:
    // Builds the texture from the picture, which stays the caller's; a grey picture
    // is turned into RGBA in place first. Wraps with GL_REPEAT, or else clamps to the
    // edge texels (GL_CLAMP would blend in the black border: seams at every edge).
    GLTexture(DRImage* image, bool repeat);
    // Stores the value in `name` and makes no texture (for derived textures).
    explicit GLTexture(GLuint name) : name(name) {}

    void Destroy() override;
    GLTexture* AddRef() override {
        Reference::AddRef();
        return this;
    }
    // Makes the texture current on the active texture unit.
    virtual void Bind();

    GLuint name;

  protected:
    ~GLTexture() override = default; // Destroy deletes

    // Sets up the bound texture and builds all mip-map levels of the picture.
    static void Upload(DRImage* image, bool repeat);
};
