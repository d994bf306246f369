// XdgUserDirs.h — the user's own folders (pictures, music, ...) as xdg-user-dirs records
// them in user-dirs.dirs, read the way that file is defined: lines of the form
// XDG_PICTURES_DIR="$HOME/Pictures" or ="/absolute/path", backslash escapes inside the
// quotes, anything else ignored. Needs POSIX.
#pragma once

#include <string>

class XdgUserDirs {
  public:
    // The folder the user's user-dirs.dirs names for `name` ("PICTURES", "MUSIC", ...),
    // from $XDG_CONFIG_HOME (when absolute) or ~/.config. Empty when the file, the line
    // or the home folder is missing, when the value is malformed, and when it points at
    // the home folder itself, which is how a user turns such a folder off.
    static std::string Find(const std::string& name);

    // The same from the file's text and the home folder.
    static std::string Parse(const std::string& text, const std::string& name, const std::string& home);

    // $HOME, or the password database's entry when it is unset; empty when neither says.
    static std::string Home();
};
