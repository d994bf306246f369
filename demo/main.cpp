// main.cpp — the entry point: builds the application object, takes the display
// settings, creates the window and runs the main loop; the exit code is the quit
// message's code, else 0. Needs the whole program (bw_demo).
#include "app/DisplayDialog.h"
#include "data/Exception.h"
#include "demo/Brakewater.h"
#include "platform/MessageBox.h"

#include <memory>

namespace {
// The display settings dialog fills in the settings. False (cancelled or failed,
// after saying so) ends the program.
bool ConfigureDisplay(GLWin& app) {
    const int result = RunDisplayDialog(app);
    if (result == IDCANCEL)
        ShowMessageBox("Configuration cancelled", "ERROR", MessageBoxIcon::Error);
    else if (result < 0)
        ShowMessageBox("Error during configuration", "ERROR", MessageBoxIcon::Error);
    return result != IDCANCEL && result >= 0;
}
} // namespace

int main() {
    std::unique_ptr<GLWin> app;
    // Building the application object sets up the process first: the renderer's
    // constructor calls SetUpProcess (platform/ProcessSetup.h), which masks
    // floating-point exceptions, tunes the allocator and seeds the generator.
    try {
        app = std::make_unique<Brakewater>();
    } catch (const Exception&) {
        return 0; // no usable sound: end quietly
    }

    int exitCode = 0;
    if (ConfigureDisplay(*app) && app->Create()) exitCode = app->MainLoop();
    app->Destroy();
    app.reset();
    return exitCode;
}
