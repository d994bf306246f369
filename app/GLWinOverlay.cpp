// GLWinOverlay.cpp — the window's overlays drawn over every frame: help text with the
// key list, the frame-rate counter, the console panel, the screenshot notice at the
// top left and a script's caption below it. Needs the fonts, the frame clock and the
// console.
#include "app/GLWin.h"

#include "app/GLPadHelp.h"
#include "platform/FrameClock.h"
#include "render/GLTexturedFont.h"
#include "script/GLConsole.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// The key list, drawn from the bottom up.
const char* const kKeyList[] = {
    "[F11] Fullscreen/Windowed",  "[F10] Release/Acquire Mouse",
    "[F9]  On/Off Vertical Sync", "[F5]  Suspend/Resume Script",
    "[F3]  Show/Hide Console",    "[F2]  Show/Hide FPS",
    "[F1]  Show/Hide Help",       "[ESC] Quit",
};
constexpr const char* kHint = "[F1]  Show/Hide Help";

// Frame-rate state, kept across frames, scenes and window re-creations.
int32_t fpsFrames = 0;
float fpsLastUpdate = 0.0f;
bool fpsLastUpdateSet = false;
char fpsText[16] = "";

// Control characters (a script may print them into the console) have no glyph, and
// with the textured font, whose lists start at code 32, they would name display lists
// outside its block; they are drawn as blanks.
void DrawText(GLFont* font, float x, float y, const char* text) {
    char shown[256];
    size_t n = 0;
    for (; text[n] && n < sizeof shown; ++n)
        shown[n] = static_cast<unsigned char>(text[n]) < 32 ? ' ' : text[n];
    font->SetPosition(x, y, 0.0f);
    glCallLists(GLsizei(n), GL_UNSIGNED_BYTE, shown);
}
} // namespace

void GLWin::DrawOverlay() {
    GLFont* f = font.get();
    if (!f) return;
    const int H = f->height;
    const int W = f->advance;
    const int c = H / 2;
    const bool textured = f->IsTextured();

    f->Begin();
    if (textured) {
        if (auto* texturedFont = dynamic_cast<GLTexturedFont*>(f); texturedFont && texturedFont->texture)
            texturedFont->texture->Bind();
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_TEXTURE_2D);
    }

    if (helpMode == 1) {
        glColor3f(1.0f, 1.0f, 0.0f);
        // With a pad connected the hint and the key list name its buttons beside F1 and F3.
        static GLPadHelp hint(&kHint, 1);
        hint.Follow(pad);
        DrawText(f, float(c), float(2 * (H + c)), hint.Line(0));
    } else if (helpMode != 0) {
        int y = H + c;
        if (helpMode == 3) {
            glColor3f(1.0f, 1.0f, 0.0f);
            static GLPadHelp keyList(kKeyList, int(sizeof kKeyList / sizeof *kKeyList));
            keyList.Follow(pad);
            for (int i = 0; const char* entry = keyList.Line(i); ++i) {
                y += H;
                DrawText(f, float(c), float(y), entry);
            }
            y += H;
        }
        glColor3f(1.0f, 1.0f, 1.0f);
        for (int i = 0;; ++i) {
            const char* line = GetHelpLine(i);
            if (!line) break;
            y += H;
            DrawText(f, float(c), float(y), line);
        }
    }

    if (showFps) {
        ++fpsFrames;
        if (!fpsLastUpdateSet) {
            fpsLastUpdate = totalTime;
            fpsLastUpdateSet = true;
        }
        if (totalTime - fpsLastUpdate >= 2.0f) {
            std::snprintf(fpsText, sizeof fpsText, "%d fps", fpsFrames / 2);
            fpsFrames = 0;
            fpsLastUpdate = totalTime;
        }
        glColor3f(1.0f, 1.0f, 0.0f);
        DrawText(f, float(c), float(c), fpsText);
    }

    if (showConsole) {
        glLoadIdentity();
        glColor3f(0.0f, 0.0f, 0.2f);
        glEnable(GL_BLEND);
        if (textured) {
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_ALPHA_TEST);
        }
        glBlendFunc(GL_ONE, GL_ONE_MINUS_DST_COLOR);
        const int h = W / 2;
        const int right = width - 2 * h;
        const int left = width - 4 * h - 60 * W;
        const int top = 3 * c + 30 * H;
        glBegin(GL_QUADS);
        glVertex2i(right, c);
        glVertex2i(right, top);
        glVertex2i(left, top);
        glVertex2i(left, c);
        glEnd();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (textured) {
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_ALPHA_TEST);
        }
        glDisable(GL_BLEND);

        glColor3f(1.0f, 1.0f, 1.0f);
        const int x0 = width - 60 * W - W - 2 * h;
        for (int i = 0; i < GLConsole::kLines && console; ++i)
            if (const char* line = console->GetLine(i))
                DrawText(f, float(x0), float(2 * c + (29 - i) * H), line);
    }

    if (NoticeShown()) {
        glColor3f(1.0f, 1.0f, 1.0f);
        DrawText(f, float(c), float(height - H - c), notice.c_str());
    }

    if (CaptionShown()) {
        // Centred on the line below the notice, with a dark shadow so that it reads
        // over the bright sky as well as over the sea.
        const int x = std::max(c, (width - int(caption.size()) * W) / 2);
        const int y = height - 2 * H - c;
        glColor3f(0.0f, 0.0f, 0.0f);
        DrawText(f, float(x + 1), float(y - 1), caption.c_str());
        glColor3f(1.0f, 1.0f, 0.4f);
        DrawText(f, float(x), float(y), caption.c_str());
    }

    glFlush();
    if (textured)
        glDisable(GL_ALPHA_TEST);
    else
        glEnable(GL_TEXTURE_2D);
}
