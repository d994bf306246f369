// GLScreenshot.h — F12's picture: the frame just drawn, read from the back buffer
// before it is shown, written as a PNG with a time-stamped name into the user's
// pictures folder, or into the current folder when there is none. An existing file is
// never replaced. Needs OpenGL, the PNG writer (data/) and the user folders (platform/).
#pragma once

#include <ctime>
#include <string>

class GLScreenshot {
  public:
    // The XDG pictures folder when one is configured and exists, else ".".
    static std::string Folder();

    // "brakewater-2024-05-01_14-03-22.png" in local time; the n-th picture of the
    // same second (n ≥ 2) gets "-n" before the extension.
    static std::string FileName(std::time_t when, int n = 1);

    // Reads width × height pixels of the back buffer and writes them into a new file
    // in Folder(), or in the current folder when the pictures folder refuses it. True
    // with `path` set; false with `error` saying why.
    static bool Save(int width, int height, std::string& path, std::string& error);
    // How the notice names a saved picture: by its file name in the pictures folder, by
    // its full path when it went into the current folder instead.
    static std::string Shown(const std::string& path);
};
