// main.cpp — the entry point: builds the application object, takes the display
// settings, creates the window and runs the main loop; the exit code is the quit
// message's code, else 0. Needs the whole program (bw_app).
#include "app/Brakewater.h"
#include "data/Exception.h"

namespace {
// The display settings of this run: a window of 800 x 600 at 32 bits, no vertical
// sync, 24 depth bits and 8 stencil bits. False ends the program.
bool ConfigureDisplay(GLWin& app) {
    app.width = app.modeWidth = 800;
    app.height = app.modeHeight = 600;
    app.colorBits = 32;
    app.depthBits = 24;
    app.stencilBits = 8;
    app.fullscreen = false;
    app.vsync = false;
    return true;
}
} // namespace

int main() {
    GLWin* app = nullptr;
    try {
        app = new Brakewater;
    } catch (const Exception&) {
        return 0; // no usable sound: end quietly
    }

    int exitCode = 0;
    if (ConfigureDisplay(*app) && app->Create()) exitCode = app->MainLoop();
    app->Destroy();
    delete app;
    return exitCode;
}
