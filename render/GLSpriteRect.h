// GLSpriteRect.h — the size of one upright sprite, kept as half width and half
// height. Needs nothing.
#pragma once

class GLSpriteRect {
  public:
    float halfWidth;
    float halfHeight;

    // From the full width and height.
    GLSpriteRect(float width, float height) : halfWidth(width / 2.0f), halfHeight(height / 2.0f) {}
};
