// SplashScene.cpp — picture, menu keys and the time limit of the splash.
#include "app/SplashScene.h"

#include "app/GLApp.h"
#include "app/GLPadHelp.h"
#include "data/DRZipFile.h"
#include "platform/FrameClock.h"
#include "render/GLCamera.h"

#include <GL/gl.h>

namespace {
// When the splash first ran in this process; the limit counts from there, also when
// the splash is entered again after a full-screen switch.
float splashStart = 0.0f;
bool splashStartSet = false;

constexpr float kTimeLimit = 10.0f;
constexpr int kKey1 = '1';
constexpr int kKey2 = '2';

const char* const kMenu[] = {"[2] Start Fly-Through", "[1] Start Intro"};
// With a pad connected the menu names its buttons as well.
GLPadHelp menu(kMenu, 2);
} // namespace

void SplashScene::ResetStartTime() {
    splashStart = 0.0f;
    splashStartSet = false;
}

bool SplashScene::Load(GLApp* app) {
    app->helpMode = 2;
    app->showFps = false;
    if (app->camera) app->camera->SetOrtho2D();
    try {
        DRZipFile archive(kDataArchive);
        image.reset(archive.LoadImage("loading.jpg"));
    } catch (const Exception&) {
        return false;
    }
    return true;
}

void SplashScene::Unload(GLApp* app) {
    image.reset();
    app->helpMode = 1;
    app->showFps = true;
}

int SplashScene::Update(GLApp* app) {
    menu.Follow(app->pad);
    if (!splashStartSet) {
        splashStart = totalTime;
        splashStartSet = true;
    }
    glClear(GL_COLOR_BUFFER_BIT);

    if (image && image->pixels && app->width > 0 && app->height > 0) {
        const int iw = image->width, ih = image->height;
        // The lower-left corner at (−iw / W, −ih / H) of the −1 … 1 square centres the
        // picture, whatever projection a resize of the window has left behind.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glRasterPos2f(-float(iw) / float(app->width), -float(ih) / float(app->height));
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);

        const int bytes = image->BytesPerPixel();
        const GLenum format = bytes == 4 ? GL_RGBA : bytes == 1 ? GL_LUMINANCE : GL_RGB;
        // The depth buffer is cleared only after the scene's frame, so it is not tested.
        glPushAttrib(GL_ENABLE_BIT);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(iw, ih, format, GL_UNSIGNED_BYTE, image->pixels);
        glPopClientAttrib();
        glPopAttrib();
    }

    if (app->keys[kKey1] || totalTime - splashStart > kTimeLimit) {
        app->keys[kKey1] = false;
        return 1;
    }
    if (app->keys[kKey2]) {
        app->keys[kKey2] = false;
        return 2;
    }
    return 0;
}

const char* SplashScene::GetHelpLine(int index) {
    return menu.Line(index);
}
