// XdgUserDirs.cpp — reading user-dirs.dirs. The last line for a name wins, as when a
// shell sources the file.
#include "platform/XdgUserDirs.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace {
// The path on one line after `prefix` ("XDG_PICTURES_DIR"), or false when the line
// does not set that name or sets it to something malformed.
bool ParseLine(const std::string& line, const std::string& prefix, const std::string& home,
               std::string& path) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, prefix.size(), prefix) != 0) return false;
    at = line.find_first_not_of(" \t", at + prefix.size());
    if (at == std::string::npos || line[at] != '=') return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line[at] != '"') return false;
    ++at;

    std::string value;
    bool relative = false;
    if (line.compare(at, 5, "$HOME") == 0) {
        relative = true;
        at += 5;
        if (at < line.size() && line[at] == '/')
            ++at;
        else if (at >= line.size() || line[at] != '"')
            return false; // "$HOMEX" names no folder
    } else if (at >= line.size() || line[at] != '/') {
        return false; // only absolute paths and paths under $HOME are allowed
    }
    bool closed = false;
    for (; at < line.size(); ++at) {
        if (line[at] == '"') {
            closed = true;
            break;
        }
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        value += line[at];
    }
    if (!closed) return false;
    if (relative) {
        if (home.empty()) return false;
        value = value.empty() ? home : home + "/" + value;
    }
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    path = value;
    return true;
}

std::string Normal(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

std::string XdgUserDirs::Parse(const std::string& text, const std::string& name, const std::string& home) {
    const std::string prefix = "XDG_" + name + "_DIR";
    std::string found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string path;
        if (ParseLine(line, prefix, home, path)) found = path;
    }
    if (!home.empty() && found == Normal(home)) return "";
    return found;
}

std::string XdgUserDirs::Home() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    struct passwd entry {};
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "";
}

std::string XdgUserDirs::Find(const std::string& name) {
    const std::string home = Home();
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;
    else if (!home.empty())
        config = home + "/.config";
    else
        return "";
    std::ifstream in(config + "/user-dirs.dirs");
    if (!in) return "";
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), name, home);
}
