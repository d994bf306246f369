// DisplayDialogControls.h — the state of the display dialog's controls, shared by the
// dialog logic (which fills and reads it) and the view (which shows and edits it).
// Plain data; needs nothing.
#pragma once

#include <string>
#include <vector>

struct DisplayDialogControls {
    std::vector<std::string> modes; // lines of the "Size and Color Bits" list, top first
    int selectedMode = -1;          // index into modes; -1 when no line is selected

    // Radio buttons, by group. A view keeps at most one per group checked.
    bool windowed = false, fullscreen = false;
    bool vsyncOn = false, vsyncOff = false;
    bool depth16 = false, depth24 = false, depth32 = false;
    bool stencilNone = false, stencil8 = false;
};
