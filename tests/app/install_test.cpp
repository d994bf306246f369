// install_test.cpp — installing and uninstalling where the paths are unusual: a
// relative --prefix with a non-ASCII name still gives the menu entry the launcher's
// full path, and the uninstall script removes what such an install listed; paths
// holding ";" are taken literally, and whatever cannot be removed is named and fails
// the script. Needs cmake and the built program, tools, archive and icons.
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::set<std::string> FilesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_symlink() || !it->is_directory())
            files.insert(it->path().lexically_relative(root).string());
    return files;
}

CommandRun Uninstall(const fs::path& manifest) {
    const char* source = std::getenv("BW_SOURCE_DIR");
    return RunCommand(std::string(BW_CMAKE) + " -DMANIFEST=" + Quoted(manifest) + " -P " +
                      Quoted(fs::path(source ? source : "") / "cmake/install/Uninstall.cmake") + " 2>&1");
}

} // namespace

TEST(Install, RelativeNonAsciiPrefixInstallsWithAFullPathAndUninstallsCompletely) {
    TempDir dir;
    const fs::path prefix = fs::path(dir.path) / "jeux-vidéo";
    // `cmake --install` writes its list into the build folder: keep this install's and
    // put back the one that was there before.
    const fs::path manifest = fs::path(BW_BUILD_DIR) / "install_manifest.txt";
    const bool existed = fs::exists(manifest);
    const std::string before = existed ? ReadFile(manifest.string()) : "";
    const CommandRun install = RunCommand("cd " + Quoted(dir.path) + " && " + BW_CMAKE + " --install " +
                                          Quoted(BW_BUILD_DIR) + " --prefix jeux-vidéo 2>&1");
    const std::string list = ReadFile(manifest.string());
    if (existed)
        WriteFile(manifest.string(), before);
    else
        fs::remove(manifest);
    ASSERT_EQ(install.status, 0) << install.output;

    // The name holds a character outside the plain set, so the path is quoted.
    const std::string entry = ReadFile((prefix / "share/applications" / (std::string(BW_APP_ID) + ".desktop")).string());
    EXPECT_NE(entry.find("\nExec=\"" + (prefix / "games/brakewater").string() + "\"\n"), std::string::npos)
        << entry;

    ASSERT_FALSE(FilesBelow(prefix).empty());
    WriteFile(dir.Path("manifest.txt"), list);
    const CommandRun uninstall = Uninstall(dir.Path("manifest.txt"));
    EXPECT_EQ(uninstall.status, 0) << uninstall.output;
    EXPECT_EQ(FilesBelow(prefix), std::set<std::string>());
    EXPECT_FALSE(fs::exists(prefix / "share/brakewater"));
    EXPECT_FALSE(fs::exists(prefix / "libexec/brakewater"));
}

TEST(Install, UninstallTakesPathsLiterallyAndNamesWhatStays) {
    TempDir dir;
    const fs::path top(dir.path);
    const fs::path prefix = top / "a;b", data = prefix / "share/brakewater";
    fs::create_directories(data / "include");
    fs::create_directories(data / "examples.sma"); // a folder where a file was listed
    fs::create_directories(top / "a");             // what "a;b" as a list would start with
    std::string listed;
    for (const fs::path& file : {data / "include/core.inc", data / "Brakewater!.dat", data / "x;y.sma"}) {
        WriteFile(file.string(), "installed");
        listed += file.string() + "\n";
    }
    WriteFile((data / "examples.sma/mine.sma").string(), "the player's");
    listed += (data / "examples.sma").string() + "\n";
    WriteFile(dir.Path("manifest.txt"), listed);

    const CommandRun run = Uninstall(dir.Path("manifest.txt"));
    EXPECT_NE(run.status, 0) << run.output;
    const size_t named = run.output.find("Could not remove:");
    ASSERT_NE(named, std::string::npos) << run.output;
    EXPECT_NE(run.output.find((data / "examples.sma").string(), named), std::string::npos) << run.output;
    EXPECT_EQ(FilesBelow(prefix), std::set<std::string>{"share/brakewater/examples.sma/mine.sma"});
    EXPECT_FALSE(fs::exists(data / "include"));
    EXPECT_TRUE(fs::is_directory(top / "a"));
}
