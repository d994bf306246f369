// package_install_x11_test.cpp — the Debian package that cpack made from this build (the
// ctest fixture app_package_build) as a player's system takes it: apt-get installs it
// with its dependencies, the installed menu entry's command starts the launcher on a
// private X server up to the display dialog, which is cancelled (the "ERROR" box says
// so, the player's folder is made), and apt-get removes it, leaving nothing of it but
// the player's own folder. Needs root (skipped otherwise), apt-get, dpkg-deb, Xvfb and
// xdotool.
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"
#include "support/ScopedEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
using namespace std::chrono_literals;

constexpr const char* kDialogTitle = "Select Display Settings";
const std::string kAppId = BW_APP_ID;

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(separator, at);
        if (end == std::string::npos) end = text.size();
        if (end > at) parts.push_back(text.substr(at, end - at));
        at = end + separator.size();
    }
    return parts;
}

// True while dpkg knows the package in any state but "not-installed".
bool PackageKnown() {
    const std::string status = CommandOutput("dpkg-query -W -f='${db:Status-Status}' brakewater 2>/dev/null");
    return !status.empty() && status != "not-installed";
}

// Removes the package when the test ends, whichever way it ends.
struct RemovedAtEnd {
    ~RemovedAtEnd() {
        if (PackageKnown())
            RunCommand(
                "DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=600 brakewater "
                ">/dev/null 2>&1");
    }
};
} // namespace

TEST(PackageInstall, InstallsStartsToTheDialogAndRemovesCleanly) {
    if (geteuid() != 0)
        GTEST_SKIP() << "installing the package with apt-get needs root; run the suite as root for it";
    const fs::path deb = fs::path(BW_PACKAGE_DIR) / ("brakewater_" + std::string(BW_VERSION) + "_" +
                                                     CommandOutput("dpkg --print-architecture") + ".deb");
    ASSERT_TRUE(fs::is_regular_file(deb)) << deb << " was not made (app_package_build)";
    const std::vector<std::string> listing = Split(CommandOutput("dpkg-deb -c " + Quoted(deb)), "\n");
    std::vector<fs::path> files, ownFolders;
    for (const std::string& line : listing) {
        const size_t at = line.find(" ./");
        ASSERT_NE(at, std::string::npos) << line;
        const fs::path path = line.substr(
            at + 2, line.find(" -> ") == std::string::npos ? std::string::npos : line.find(" -> ") - at - 2);
        if (line[0] != 'd')
            files.push_back(path);
        else if (path.string().find("brakewater") != std::string::npos)
            ownFolders.push_back(path);
    }
    ASSERT_FALSE(files.empty());
    // A package or an install from elsewhere would be replaced and then removed.
    ASSERT_FALSE(PackageKnown())
        << "brakewater is already installed; this test installs and removes it, so remove it first "
           "(apt-get purge brakewater)";
    for (const fs::path& file : files)
        ASSERT_FALSE(fs::exists(fs::symlink_status(file)))
            << file << " is already there; this test installs and removes the package over it";

    RemovedAtEnd removed;
    const CommandRun install = RunCommand("DEBIAN_FRONTEND=noninteractive apt-get install -y -q "
                                          "-o DPkg::Lock::Timeout=600 " +
                                          Quoted(deb) + " 2>&1");
    ASSERT_EQ(install.status, 0) << install.output;
    ASSERT_EQ(CommandOutput("dpkg-query -W -f='${db:Status-Status}' brakewater"), "installed");
    for (const fs::path& file : files)
        EXPECT_TRUE(fs::exists(fs::symlink_status(file))) << file;

    // The menu entry's command, in a fresh home, up to the dialog; cancelled, it says so.
    TempDir dir;
    const fs::path home = dir.Path("home"), elsewhere = dir.Path("elsewhere");
    fs::create_directories(home);
    fs::create_directories(elsewhere);
    std::string exec;
    for (const std::string& line : Split(ReadFile(("/usr/share/applications/" + kAppId + ".desktop")), "\n"))
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    ASSERT_EQ(exec, "/usr/games/brakewater");
    XServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    WriteFile(dir.Path("empty-alsa.conf"), "");
    ScopedEnv homeVariable("HOME", home.c_str());
    ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
    ScopedEnv configHome("XDG_CONFIG_HOME", nullptr);
    ScopedEnv drivers("ALSOFT_DRIVERS", "alsa");
    ScopedEnv alsa("ALSA_CONFIG_PATH", dir.Path("empty-alsa.conf").c_str());
    {
        ProgramRun run(exec, elsewhere, dir.Path("stderr.txt"));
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
    const fs::path own = home / ".local/share/brakewater";
    EXPECT_EQ(fs::read_symlink(own / "Brakewater!.dat"), "/usr/share/brakewater/Brakewater!.dat");
    EXPECT_EQ(fs::read_symlink(own / "sc"), "/usr/libexec/brakewater/sc");
    EXPECT_TRUE(fs::is_regular_file(own / "hello.sma"));
    EXPECT_FALSE(fs::exists(own / "setup.ini"));
    EXPECT_TRUE(fs::is_empty(elsewhere));

    const CommandRun remove = RunCommand("DEBIAN_FRONTEND=noninteractive apt-get remove -y -q "
                                         "-o DPkg::Lock::Timeout=600 brakewater 2>&1");
    EXPECT_EQ(remove.status, 0) << remove.output;
    EXPECT_FALSE(PackageKnown());
    for (const fs::path& file : files)
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " is left";
    for (const fs::path& folder : ownFolders)
        EXPECT_FALSE(fs::exists(folder)) << folder << " is left";
    // The player's folder stays, as the player's.
    EXPECT_TRUE(fs::is_regular_file(own / "hello.sma"));
}
