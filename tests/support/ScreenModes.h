// ScreenModes.h — display modes added to an X server's screen through RandR, as a
// monitor offers several (Xvfb starts with its own size only). Header only, so that
// just the tests using it link Xlib and Xrandr; include it after GoogleTest (Xlib's
// macros clash with its names).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// Adds each width × height at 60 Hz to the screen's first output; false when the
// server cannot.
inline bool AddScreenModes(Display* display, const std::vector<std::pair<int, int>>& sizes) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (!resources) return false;
    const bool haveOutput = resources->noutput > 0;
    for (const auto& [width, height] : sizes) {
        if (!haveOutput) break;
        char name[32];
        std::snprintf(name, sizeof name, "%dx%d", width, height);
        XRRModeInfo info;
        std::memset(&info, 0, sizeof info);
        info.width = static_cast<unsigned>(width);
        info.height = static_cast<unsigned>(height);
        info.hTotal = info.width + 160;
        info.vTotal = info.height + 40;
        info.dotClock = static_cast<unsigned long>(info.hTotal) * info.vTotal * 60;
        info.name = name;
        info.nameLength = static_cast<unsigned>(std::strlen(name));
        const RRMode mode = XRRCreateMode(display, root, &info);
        XRRAddOutputMode(display, resources->outputs[0], mode);
    }
    XRRFreeScreenResources(resources);
    XSync(display, False);
    return haveOutput;
}
