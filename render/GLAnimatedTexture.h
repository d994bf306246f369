// GLAnimatedTexture.h — a sequence of textures shown in turn, each for the same
// share of a period, following the frame clock (the animated water). The inherited
// `name` holds the frame count. Needs GLTexture and the frame clock.
#pragma once

#include "render/GLTexture.h"

#include <vector>

class GLAnimatedTexture : public GLTexture {
  public:
    // One texture per picture; the pictures stay the caller's.
    GLAnimatedTexture(int frameCount, DRImage** images, float period, bool repeat);

    void Destroy() override;
    GLAnimatedTexture* AddRef() override {
        Reference::AddRef();
        return this;
    }
    // Binds the frame of the current time, or the first frame when not animating.
    void Bind() override;
    // The frame Bind chooses at the given time.
    int FrameAt(float time) const;

    std::vector<GLuint> names; // one per frame; a single 0 when there are none
    float period;
    bool animate;

  protected:
    ~GLAnimatedTexture() override = default; // Destroy deletes
};
