// DisplayDialog.h — the display settings dialog's logic, apart from any toolkit:
// reads "setup.ini", fills the mode list and the radio buttons, and at OK turns the
// controls into display settings and remembers them in "setup.ini" when they changed.
// Needs the mode list (platform/DisplayModes.h); RunDisplayDialog adds the GTK view.
#pragma once

#include "platform/DisplayModes.h"
#include "resources/DisplayDialogControls.h"

#include <string>
#include <vector>

// Dialog results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// What an accepted dialog hands to the application object.
struct DisplaySettings {
    int width = 0, height = 0;
    int modeWidth = 0, modeHeight = 0;
    int colorBits = 0, depthBits = 0, stencilBits = 0;
    bool fullscreen = false;
    bool vsync = false;
};

class DisplayDialog {
  public:
    explicit DisplayDialog(std::string setupPath = "setup.ini");

    // Opening the dialog: reads the setup file, fills the list, selects the saved
    // mode and checks the saved radio buttons.
    void Init(const std::vector<DisplayMode>& modes, DisplayDialogControls& controls);

    // The OK button: IDOK with settings filled in, or -1 when the controls leave a
    // choice open. Writes the setup file when anything differs from what was read.
    int Ok(const DisplayDialogControls& controls, DisplaySettings& settings);

    // What was read from the setup file, or the defaults.
    std::string savedMode;
    bool savedFullscreen = false;
    bool savedVsync = false;
    int savedDepth = 16;
    int savedStencil = 0;
    bool fileRead = false;

  private:
    void ReadSetup();
    void WriteSetup(const std::string& mode, const DisplaySettings& settings) const;

    std::string setupPath;
};

// The text of one line of the list: width "x" height "x" bits.
std::string DisplayModeText(const DisplayMode& mode);

// Runs the whole dialog for the application object: IDOK (the object's display
// fields are set), IDCANCEL, or -1 when the settings could not be taken.
// ShowDisplayDialog does the same into a settings record.
int ShowDisplayDialog(DisplaySettings& settings);

template <class App> int RunDisplayDialog(App& app) {
    DisplaySettings settings;
    const int result = ShowDisplayDialog(settings);
    if (result != IDOK) return result;
    app.width = settings.width;
    app.height = settings.height;
    app.modeWidth = settings.modeWidth;
    app.modeHeight = settings.modeHeight;
    app.colorBits = settings.colorBits;
    app.depthBits = settings.depthBits;
    app.stencilBits = settings.stencilBits;
    app.fullscreen = settings.fullscreen;
    app.vsync = settings.vsync;
    return result;
}
