// install_x11_test.cpp — the demo as a player installs it: `cmake --install` into a
// temporary prefix lays out exactly the expected files (launcher, program, sc, smallrun,
// archive, include folder, examples, menu entry, software-centre metadata, icons,
// manual pages, copyright and changelog), the menu entry passes
// desktop-file-validate, and the launcher started from another folder plays in a folder
// of its own under the XDG data home: it finds the archive, settings are written there
// and nowhere else, sc and smallrun work from there, and nothing lands in the prefix or
// at the top of the home folder. Then the uninstall script leaves no file in the prefix.
// Runs on a private X server; needs the built program, tools, archive and icons, cmake,
// Xvfb, xdotool, ImageMagick and desktop-file-validate.
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"
#include "support/ScopedEnv.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
using namespace std::chrono_literals;

constexpr const char* kDialogTitle = "Select Display Settings";
constexpr const char* kTitle = "\"Brakewater!\" (Corvane III Demo)";
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
const std::string kAppId = BW_APP_ID;

// Files and links below `root` (folders left out), as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_symlink() || !it->is_directory())
            files.insert(it->path().lexically_relative(root).string());
    return files;
}

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.insert(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

bool Dark(const unsigned char* p) {
    return p[0] + p[1] + p[2] < 24;
}

// `cmake --install` writes its list of files into the build folder: the list of this
// install is taken and the one that was there before is put back.
std::string InstallInto(const fs::path& prefix, int& status) {
    const fs::path manifest = fs::path(BW_BUILD_DIR) / "install_manifest.txt";
    const std::string before = fs::exists(manifest) ? ReadFile(manifest.string()) : "";
    const bool existed = fs::exists(manifest);
    status = std::system((std::string(BW_CMAKE) + " --install " + Quoted(BW_BUILD_DIR) + " --prefix " +
                          Quoted(prefix) + " >/dev/null")
                             .c_str());
    const std::string list = ReadFile(manifest.string());
    if (existed)
        WriteFile(manifest.string(), before);
    else
        fs::remove(manifest);
    return list;
}
} // namespace

TEST(Install, LaysOutTheDemoAndTheLauncherPlaysInTheUsersOwnFolder) {
    const char* source = std::getenv("BW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TempDir dir;
    const fs::path prefix = dir.Path("prefix"), home = dir.Path("home"), dataHome = dir.Path("data"),
                   elsewhere = dir.Path("elsewhere");
    for (const fs::path& folder : {home, elsewhere})
        fs::create_directories(folder);

    int status = -1;
    const std::string manifest = InstallInto(prefix, status);
    ASSERT_EQ(status, 0);

    // Exactly these files, all of them listed for uninstalling.
    std::set<std::string> expected = {"games/brakewater",
                                      "libexec/brakewater/brakewater",
                                      "libexec/brakewater/sc",
                                      "libexec/brakewater/smallrun",
                                      "libexec/brakewater/include",
                                      "share/brakewater/Brakewater!.dat",
                                      "share/applications/" + kAppId + ".desktop",
                                      "share/metainfo/" + kAppId + ".metainfo.xml",
                                      "share/man/man6/brakewater.6.gz",
                                      "share/man/man1/sc.1brakewater.gz",
                                      "share/man/man1/smallrun.1brakewater.gz",
                                      "share/doc/brakewater/copyright",
                                      "share/doc/brakewater/changelog.gz"};
    for (const char* part : {"script", "demo"})
        for (const char* folder : {"include", "examples"})
            for (const auto& entry : fs::directory_iterator(fs::path(source) / part / folder))
                expected.insert(std::string("share/brakewater/") + folder + "/" +
                                entry.path().filename().string());
    for (int size : kIconSizes)
        expected.insert("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/brakewater.png");
    const std::set<std::string> installed = FilesBelow(prefix);
    EXPECT_EQ(installed, expected);
    std::set<std::string> listed;
    for (const std::string& line : Lines(manifest))
        listed.insert(fs::path(line).lexically_relative(prefix).string());
    EXPECT_EQ(listed, expected);

    for (int size : kIconSizes) {
        const std::string n = std::to_string(size);
        const PngFile icon =
            ReadPngFile((prefix / "share/icons/hicolor" / (n + "x" + n) / "apps/brakewater.png"));
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
        EXPECT_EQ(icon.channels, 4);
    }
    const fs::path entry = prefix / "share/applications" / (kAppId + ".desktop");
    EXPECT_EQ(std::system(("desktop-file-validate " + Quoted(entry)).c_str()), 0);
    const std::set<std::string> entryLines = Lines(ReadFile(entry.string()));
    EXPECT_TRUE(entryLines.count("Exec=" + (prefix / "games/brakewater").string())) << ReadFile(entry.string());
    EXPECT_TRUE(entryLines.count("Icon=brakewater"));
    EXPECT_EQ(fs::read_symlink(prefix / "libexec/brakewater/include"), "../../share/brakewater/include");

    // The launcher from another folder, with the data home set: the display settings
    // are accepted and the splash shows the archive's picture.
    XServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    WriteFile(dir.Path("empty-alsa.conf"), "");
    ScopedEnv homeVariable("HOME", home.c_str());
    ScopedEnv noPictures("XDG_CONFIG_HOME", nullptr);
    ScopedEnv drivers("ALSOFT_DRIVERS", "alsa");
    ScopedEnv alsa("ALSA_CONFIG_PATH", dir.Path("empty-alsa.conf").c_str());
    const fs::path folder = dataHome / "brakewater";
    {
        ScopedEnv data("XDG_DATA_HOME", dataHome.c_str());
        ProgramRun run(prefix / "games/brakewater", elsewhere, dir.Path("stderr-1.txt"));
        ASSERT_GT(run.pid, 0);
        std::string dialog;
        ASSERT_TRUE(WaitUntil(
            [&] { return !(dialog = run.Window(kDialogTitle)).empty() || run.Wait(0s) >= 0; }, 120s))
            << "no dialog\n"
            << run.Errors();
        ASSERT_FALSE(dialog.empty()) << "the launcher ended\n" << run.Errors();
        TypeKeys(dialog, "Return");
        const std::string window = run.AwaitWindow(kTitle);
        ASSERT_FALSE(window.empty()) << "no program window\n" << run.Errors();
        EXPECT_TRUE(WaitUntil(
            [&] {
                const Screenshot shot = TakeScreenshot(window);
                return shot.Valid() && !Dark(shot.At(shot.width / 2, shot.height / 2));
            },
            60s))
            << "no splash picture: the archive was not found\n"
            << run.Errors();
        EXPECT_EQ(run.Window("ERROR"), "") << run.Errors();
        TypeKeys(window, "Escape");
        EXPECT_EQ(run.Wait(120s), 0) << run.Errors();
    }
    EXPECT_TRUE(fs::is_regular_file(folder / "setup.ini"));
    EXPECT_EQ(fs::read_symlink(folder / "Brakewater!.dat"), prefix / "share/brakewater/Brakewater!.dat");
    EXPECT_EQ(fs::read_symlink(folder / "include"), prefix / "share/brakewater/include");
    EXPECT_EQ(fs::read_symlink(folder / "sc"), prefix / "libexec/brakewater/sc");
    EXPECT_EQ(fs::read_symlink(folder / "smallrun"), prefix / "libexec/brakewater/smallrun");
    for (const char* examples : {"script/examples", "demo/examples"})
        for (const auto& example : fs::directory_iterator(fs::path(source) / examples)) {
            const fs::path copy = folder / example.path().filename();
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy))) << copy;
            EXPECT_EQ(ReadFile(copy.string()), ReadFile(example.path().string()));
        }
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // Scripts compile and run in the player's folder, with the installed include folder.
    const std::string output =
        CommandOutput("cd " + Quoted(folder) + " && ./sc hello >/dev/null && ./smallrun hello.amx");
    EXPECT_EQ(output, "Hello, world!");
    EXPECT_TRUE(fs::exists(folder / "hello.amx"));

    // A relative data home does not count: the folder goes under ~/.local/share. A
    // cancelled dialog writes no settings.
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        ProgramRun run(prefix / "games/brakewater", elsewhere, dir.Path("stderr-2.txt"));
        std::string dialog;
        ASSERT_TRUE(WaitUntil(
            [&] { return !(dialog = run.Window(kDialogTitle)).empty() || run.Wait(0s) >= 0; }, 120s))
            << "no dialog\n"
            << run.Errors();
        ASSERT_FALSE(dialog.empty()) << "the launcher ended\n" << run.Errors();
        TypeKeys(dialog, "Escape");
        const std::string box = run.AwaitWindow("ERROR");
        ASSERT_FALSE(box.empty()) << run.Errors();
        TypeKeys(box, "Return");
        EXPECT_EQ(run.Wait(120s), 0) << run.Errors();
    }
    const fs::path second = home / ".local/share/brakewater";
    EXPECT_TRUE(fs::is_symlink(second / "Brakewater!.dat"));
    EXPECT_FALSE(fs::exists(second / "setup.ini"));
    EXPECT_FALSE(fs::exists(elsewhere / "relative"));
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // Nothing was written into the installation, nor as a file at the top of home.
    EXPECT_EQ(FilesBelow(prefix), expected);
    for (const auto& top : fs::directory_iterator(home))
        EXPECT_TRUE(top.is_directory() && top.path().filename().string()[0] == '.') << top.path();

    // Uninstalling removes every installed file and link.
    const fs::path list = dir.Path("manifest.txt");
    WriteFile(list.string(), manifest);
    EXPECT_EQ(std::system((std::string(BW_CMAKE) + " -DMANIFEST=" + Quoted(list) + " -P " +
                           Quoted(fs::path(source) / "cmake/install/Uninstall.cmake") + " >/dev/null")
                              .c_str()),
              0);
    EXPECT_EQ(FilesBelow(prefix), std::set<std::string>());
    EXPECT_FALSE(fs::exists(prefix / "share/brakewater"));
    EXPECT_FALSE(fs::exists(prefix / "libexec/brakewater"));
}
