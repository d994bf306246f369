// GLWinOverlay.cpp — the window's overlays (help text, frame rate, console panel) and
// its overlay font. For now no font is made, so no overlay is drawn.
#include "app/GLWin.h"

#include <GL/gl.h>

void GLWin::DrawOverlay() {
    glFlush();
}

void GLWin::MakeFallbackFont() {}

void GLWin::DeleteFont() {
    font = nullptr;
}
