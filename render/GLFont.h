// GLFont.h — base of the display-list fonts: a block of 256 consecutive lists, one per
// character code, the character cell (height, width) and the step between characters.
// Text is drawn as Begin, SetPosition, then glCallLists over the characters. Needs
// OpenGL and a current context for construction and destruction.
#pragma once

#include <cstdint>

class GLFont {
  public:
    int32_t listBase; // first of the 256 lists
    int32_t height;   // character height in pixels
    int32_t width;    // character width in pixels; 0 lets the font choose
    int32_t advance;  // step from one character to the next

    // An advance of 0 becomes the width, and a width of 0 becomes height / 2 first.
    GLFont(int height, int width, int advance);
    // Deletes the 256 lists.
    virtual ~GLFont();

    GLFont(const GLFont&) = delete;
    GLFont& operator=(const GLFont&) = delete;

    // Makes the font current for glCallLists.
    virtual void Begin();
    // Where the next text starts.
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual bool IsTextured() = 0;
};
