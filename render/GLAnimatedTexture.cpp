// GLAnimatedTexture.cpp — making the frames and choosing the current one by time.
#include "render/GLAnimatedTexture.h"

#include "platform/FrameClock.h"

#include <cmath>

GLAnimatedTexture::GLAnimatedTexture(int frameCount, DRImage** images, float period, bool repeat)
    : GLTexture(static_cast<GLuint>(frameCount > 0 ? frameCount : 0)), names(name > 0 ? name : 1, 0),
      period(period), animate(true) {
    if (name > 0) glGenTextures(static_cast<GLsizei>(name), names.data());
    for (GLuint i = 0; i < name; ++i) {
        glBindTexture(GL_TEXTURE_2D, names[i]);
        Upload(images ? images[i] : nullptr, repeat);
    }
    glFlush();
}

void GLAnimatedTexture::Destroy() {
    glDeleteTextures(static_cast<GLsizei>(name), names.data());
    delete this;
}

int GLAnimatedTexture::FrameAt(float time) const {
    if (!animate || name == 0) return 0;
    const float turns = time / period;
    float f = turns - std::floor(turns);
    if (!(f >= 0.0f && f < 1.0f)) f = 0.0f; // a zero period or an infinite time
    const int index = static_cast<int>(f * static_cast<float>(name));
    return index < static_cast<int>(name) ? index : static_cast<int>(name) - 1;
}

void GLAnimatedTexture::Bind() {
    glBindTexture(GL_TEXTURE_2D, names[FrameAt(totalTime)]);
}
