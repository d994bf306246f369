// DisplayDialog.cpp — display dialog logic and the one-line "setup.ini" it keeps.
// Needs the display modes of the platform layer and, to be shown, the GTK view.
#include "app/DisplayDialog.h"

#include "platform/GtkToolkit.h"
#include "resources/DisplayDialogView.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr size_t kSetupReadLimit = 64;
constexpr size_t kModeTextLimit = 15;

// A decimal integer as the C library reads one (leading blanks, a sign, digits,
// anything after ignored), but saturating instead of overflowing.
int ParseDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithLetter(const std::string& text, char letter) {
    return !text.empty() && Lower(text[0]) == letter;
}
} // namespace

std::string DisplayModeText(const DisplayMode& mode) {
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" +
           std::to_string(mode.bitsPerPixel);
}

DisplayDialog::DisplayDialog(std::string setupPath) : setupPath(std::move(setupPath)) {}

void DisplayDialog::ReadSetup() {
    // Non-blocking and regular files only: a FIFO or a folder of that name must not hang or count.
    const int fd = open(setupPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }
    char buffer[kSetupReadLimit];
    size_t length = 0;
    while (length < sizeof buffer) {
        const ssize_t got = read(fd, buffer + length, sizeof buffer - length);
        if (got <= 0) break;
        length += static_cast<size_t>(got);
    }
    close(fd);
    fileRead = true;

    std::string text(buffer, length);
    text = text.substr(0, text.find('\0')); // the line is text; a NUL ends it
    const std::vector<std::string> fields = Split(text, ',');
    savedMode = fields[0].substr(0, kModeTextLimit);
    if (fields.size() > 1) savedFullscreen = StartsWithLetter(fields[1], 'f');
    if (fields.size() > 2) savedVsync = StartsWithLetter(fields[2], 'v');
    if (fields.size() > 3) savedDepth = ParseDecimal(fields[3]);
    if (fields.size() > 4) savedStencil = ParseDecimal(fields[4]);
}

void DisplayDialog::Init(const std::vector<DisplayMode>& modes, DisplayDialogControls& controls) {
    ReadSetup();

    // Each usable mode goes to the top, so the list runs opposite to the enumeration.
    controls.modes.clear();
    for (const DisplayMode& mode : modes)
        if (mode.bitsPerPixel >= 16) controls.modes.insert(controls.modes.begin(), DisplayModeText(mode));

    controls.selectedMode = -1;
    const size_t count = controls.modes.size();
    if (!fileRead) {
        if (count > 0) controls.selectedMode = 0;
    } else {
        // The first line after the top one that begins with the saved text, wrapping round.
        for (size_t k = 0; k < count; ++k) {
            const size_t line = (1 + k) % count;
            if (StartsWithNoCase(controls.modes[line], savedMode)) {
                controls.selectedMode = static_cast<int>(line);
                break;
            }
        }
    }

    controls.fullscreen = savedFullscreen;
    controls.windowed = !savedFullscreen;
    controls.vsyncOn = savedVsync;
    controls.vsyncOff = !savedVsync;
    controls.depth32 = savedDepth == 32;
    controls.depth24 = savedDepth == 24;
    controls.depth16 = savedDepth != 32 && savedDepth != 24;
    controls.stencil8 = savedStencil != 0;
    controls.stencilNone = savedStencil == 0;
}

int DisplayDialog::Ok(const DisplayDialogControls& controls, DisplaySettings& settings) {
    if (controls.selectedMode < 0 || static_cast<size_t>(controls.selectedMode) >= controls.modes.size())
        return -1;
    const std::string& line = controls.modes[static_cast<size_t>(controls.selectedMode)];
    bool changed = !EqualNoCase(line, savedMode);

    const std::vector<std::string> parts = Split(line, 'x');
    const int width = parts.size() > 0 ? ParseDecimal(parts[0]) : 640;
    const int height = parts.size() > 1 ? ParseDecimal(parts[1]) : 480;
    const int bits = parts.size() > 2 ? ParseDecimal(parts[2]) : 16;
    settings.modeWidth = settings.width = width;
    settings.modeHeight = settings.height = height;
    settings.colorBits = bits;

    if (controls.depth32)
        settings.depthBits = 32;
    else if (controls.depth24)
        settings.depthBits = 24;
    else if (controls.depth16)
        settings.depthBits = 16;
    else
        return -1;
    changed = changed || settings.depthBits != savedDepth;

    if (controls.stencil8)
        settings.stencilBits = 8;
    else if (controls.stencilNone)
        settings.stencilBits = 0;
    else
        return -1;
    changed = changed || settings.stencilBits != savedStencil;

    if (controls.fullscreen)
        settings.fullscreen = true;
    else if (controls.windowed)
        settings.fullscreen = false;
    else
        return -1;
    changed = changed || settings.fullscreen != savedFullscreen;

    if (controls.vsyncOn)
        settings.vsync = true;
    else if (controls.vsyncOff)
        settings.vsync = false;
    else
        return -1;
    changed = changed || settings.vsync != savedVsync;

    if (changed) WriteSetup(line, settings);
    return IDOK;
}

void DisplayDialog::WriteSetup(const std::string& mode, const DisplaySettings& settings) const {
    const std::string text = mode + "," + (settings.fullscreen ? "FULLSCREEN," : "WINDOWED,") +
                             (settings.vsync ? "VSYNC," : "NO VSYNC,") + std::to_string(settings.depthBits) +
                             "," + std::to_string(settings.stencilBits);
    // A setup file that cannot be written only costs remembering the choice.
    std::FILE* file = std::fopen(setupPath.c_str(), "wb");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

int ShowDisplayDialog(DisplaySettings& settings) {
    // The toolkit connects first and stays: the modes are read over a connection of
    // their own that closes at once, and an X server whose last client leaves resets
    // itself, refusing whoever connects during the reset.
    if (!OpenGtkToolkit()) return -1;
    DisplayDialog dialog;
    DisplayDialogControls controls;
    dialog.Init(GetDisplayModes(), controls);
    switch (ShowDisplayDialogView(controls)) {
    case DisplayDialogChoice::Ok:
        return dialog.Ok(controls, settings);
    case DisplayDialogChoice::Cancel:
        return IDCANCEL;
    default:
        return -1; // the dialog could not be shown
    }
}
