// xdg_user_dirs_test.cpp — reading user-dirs.dirs: the forms the file allows, the
// malformed lines it ignores, a folder pointed at home (turned off), and where the file
// is looked for (XDG_CONFIG_HOME when absolute, else ~/.config).
#include "platform/XdgUserDirs.h"
#include "support/Fixtures.h"
#include "support/ScopedEnv.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(XdgUserDirs, ParsesTheFormsTheFileAllows) {
    const std::string home = "/home/ann";
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann/Pictures"},
        {"  XDG_PICTURES_DIR = \"$HOME/Bilder/\"  # German\n", "/home/ann/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/photos\"", "/srv/photos"},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\" \\\\ here\"", "/home/ann/My \"Shots\" \\ here"},
        {"# XDG_PICTURES_DIR=\"$HOME/Commented\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/First\"\nXDG_PICTURES_DIR=\"$HOME/Second\"\n", "/home/ann/Second"},
        {"XDG_PICTURES_DIR=\"$HOME/Good\"\nXDG_PICTURES_DIR=\"relative/path\"\n", "/home/ann/Good"},
        // Malformed values name no folder.
        {"XDG_PICTURES_DIR=\"relative/path\"", ""},
        {"XDG_PICTURES_DIR=$HOME/Pictures", ""},
        {"XDG_PICTURES_DIR=\"$HOMEPictures\"", ""},
        {"XDG_PICTURES_DIR=\"$HOME/Unclosed", ""},
        {"XDG_PICTURES_DIRX=\"$HOME/Other\"", ""},
        // Pointing at home turns the folder off.
        {"XDG_PICTURES_DIR=\"$HOME/\"", ""},
        {"XDG_PICTURES_DIR=\"$HOME\"", ""},
        {"XDG_PICTURES_DIR=\"/home/ann\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XdgUserDirs::Parse(c.text, "PICTURES", home), c.expected) << c.text;
    // Without a home folder only absolute paths mean something.
    EXPECT_EQ(XdgUserDirs::Parse("XDG_PICTURES_DIR=\"$HOME/Pictures\"", "PICTURES", ""), "");
    EXPECT_EQ(XdgUserDirs::Parse("XDG_PICTURES_DIR=\"/srv/photos\"", "PICTURES", ""), "/srv/photos");
}

TEST(XdgUserDirs, FindsTheFileInTheConfigHome) {
    TempDir dir;
    const std::string home = dir.Path("home");
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(dir.Path("config"));
    WriteFile(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Default\"\n");
    WriteFile(dir.Path("config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Chosen\"\n");

    ScopedEnv homeVariable("HOME", home.c_str());
    {
        ScopedEnv config("XDG_CONFIG_HOME", dir.Path("config").c_str());
        EXPECT_EQ(XdgUserDirs::Find("PICTURES"), home + "/Chosen");
    }
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        ScopedEnv config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(XdgUserDirs::Find("PICTURES"), home + "/Default") << (ignored ? ignored : "unset");
    }
    std::filesystem::remove(home + "/.config/user-dirs.dirs");
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(XdgUserDirs::Find("PICTURES"), "");
}
