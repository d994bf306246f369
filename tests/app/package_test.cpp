// package_test.cpp — the Debian package that cpack made from this build (the ctest
// fixture app_package_build): its control fields; that it holds under /usr exactly what
// `cmake --install --prefix /usr` installs (so the desktop entry and the manual pages
// name /usr, not CPack's staging folder); that lintian finds no error in it; that its
// AppStream metadata and desktop entry validate and its manual pages render without
// warnings. Needs dpkg-deb, lintian, appstreamcli, desktop-file-validate and man.
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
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

// What a tree holds, path by path below its root: "link -> target", "program" for an
// ELF file (the package's are stripped, so their bytes differ), else the file's bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        if (it->is_symlink())
            tree[name] = "link -> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[name] = "folder";
        else {
            // Only the first bytes of a program are read.
            std::ifstream in(it->path(), std::ios::binary);
            std::string magic(4, '\0');
            in.read(magic.data(), 4);
            tree[name] = magic == "\177ELF" ? "program" : ReadFile(it->path().string());
        }
    }
    return tree;
}

// `cmake --install` writes its list of files into the build folder: the one that was
// there before is put back.
int StageInstall(const fs::path& destdir) {
    const fs::path manifest = fs::path(BW_BUILD_DIR) / "install_manifest.txt";
    const bool existed = fs::exists(manifest);
    const std::string before = existed ? ReadFile(manifest.string()) : "";
    const int status = RunCommand("DESTDIR=" + Quoted(destdir) + " " + BW_CMAKE + " --install " +
                                  Quoted(BW_BUILD_DIR) + " --prefix /usr 2>&1")
                           .status;
    if (existed)
        WriteFile(manifest.string(), before);
    else
        fs::remove(manifest);
    return status;
}

// The package, named as Debian names it, and its files unpacked once for the program.
class Package : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        deb = fs::path(BW_PACKAGE_DIR) / ("brakewater_" + std::string(BW_VERSION) + "_" +
                                          CommandOutput("dpkg --print-architecture") + ".deb");
        folder = new TempDir;
        unpacked = fs::path(folder->path) / "unpacked";
        RunCommand("dpkg-deb -x " + Quoted(deb) + " " + Quoted(unpacked));
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(deb)) << deb << " was not made (app_package_build)";
    }

    static std::string Field(const std::string& name) {
        return CommandOutput("dpkg-deb -f " + Quoted(deb) + " " + name);
    }

    static inline TempDir* folder = nullptr;
    static inline fs::path deb, unpacked;
};
} // namespace

TEST_F(Package, ControlFieldsNameTheDemoItsVersionAndWhatItNeedsAtRunTime) {
    EXPECT_EQ(Field("Package"), "brakewater");
    EXPECT_EQ(Field("Version"), BW_VERSION);
    EXPECT_EQ(Field("Section"), "games");
    EXPECT_EQ(Field("Homepage"), BW_HOMEPAGE);
    EXPECT_EQ(Field("Maintainer"), BW_MAINTAINER);
    const std::vector<std::string> description = Split(Field("Description"), "\n");
    ASSERT_GE(description.size(), 4u);
    EXPECT_LE(description[0].size(), 80u);
    for (size_t line = 1; line < description.size(); ++line)
        EXPECT_EQ(description[line][0], ' ') << description[line];

    // The linked libraries as dpkg-shlibdeps found them, and
    // what is loaded at run time without being linked.
    std::set<std::string> depends;
    for (const std::string& relation : Split(Field("Depends"), ", "))
        depends.insert(relation.substr(0, relation.find(" (")));
    for (const char* library :
         {"libc6", "libsdl2-2.0-0", "libgtk-3-0", "libopenal1", "libfluidsynth3", "libsndfile1",
          "libminizip1", "libpng16-16", "libfreetype6", "libfontconfig1"})
        EXPECT_TRUE(depends.count(library)) << library << " missing from " << Field("Depends");
    for (const char* loaded :
         {"timgm6mb-soundfont | sf2-soundfont-gm", "libgl1", "libgl1-mesa-dri", "libglx-mesa0"})
        EXPECT_TRUE(depends.count(loaded)) << loaded << " missing from " << Field("Depends");
}

TEST_F(Package, HoldsUnderUsrExactlyWhatCmakeInstallPutsThere) {
    const fs::path stage = fs::path(folder->path) / "stage";
    ASSERT_EQ(StageInstall(stage), 0);
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(unpacked))
        top.insert(entry.path().filename().string());
    EXPECT_EQ(top, std::set<std::string>{"usr"});

    const auto installed = Tree(stage / "usr"), packaged = Tree(unpacked / "usr");
    std::set<std::string> installedNames, packagedNames;
    for (const auto& [name, what] : installed)
        installedNames.insert(name);
    for (const auto& [name, what] : packaged)
        packagedNames.insert(name);
    ASSERT_EQ(packagedNames, installedNames);
    for (const auto& [name, what] : installed)
        EXPECT_TRUE(packaged.at(name) == what) << name << " differs";

    // Every entry belongs to root, as dpkg-deb lists it.
    const std::string listing = CommandOutput("dpkg-deb -c " + Quoted(deb));
    for (const std::string& line : Split(listing, "\n"))
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    EXPECT_NE(listing.find("./usr/games/brakewater\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("./usr/libexec/brakewater/include -> ../../share/brakewater/include"),
              std::string::npos);
}

TEST_F(Package, LintianFindsNoError) {
    const CommandRun lintian =
        RunCommand("lintian --fail-on error --tag-display-limit 0 " + Quoted(deb) + " 2>&1");
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    for (const std::string& line : Split(lintian.output, "\n"))
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

TEST_F(Package, MetadataAndDesktopEntryValidateAndManualPagesRender) {
    const fs::path entry = unpacked / "usr/share/applications" / (kAppId + ".desktop");
    const CommandRun desktop = RunCommand("desktop-file-validate " + Quoted(entry) + " 2>&1");
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");
    EXPECT_NE(ReadFile(entry.string()).find("\nExec=/usr/games/brakewater\n"), std::string::npos)
        << ReadFile(entry.string());

    // The metadata with what it refers to: the desktop entry and the icons.
    const fs::path metainfo = unpacked / "usr/share/metainfo" / (kAppId + ".metainfo.xml");
    const CommandRun appstream =
        RunCommand("appstreamcli validate-tree --no-net " + Quoted(unpacked) + " 2>&1");
    EXPECT_EQ(appstream.status, 0) << appstream.output;
    const std::string xml = ReadFile(metainfo.string());
    EXPECT_NE(xml.find("<id>" + kAppId + "</id>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(xml.find("<release version=\"" + std::string(BW_VERSION) + "\""), std::string::npos);

    // Each page renders at 80 columns without a warning, naming the folders under /usr.
    for (const char* page :
         {"man6/brakewater.6.gz", "man1/sc.1brakewater.gz", "man1/smallrun.1brakewater.gz"}) {
        const fs::path file = unpacked / "usr/share/man" / page;
        const CommandRun warnings =
            RunCommand("MANWIDTH=80 man --warnings -l " + Quoted(file) + " 2>&1 >/dev/null");
        EXPECT_EQ(warnings.status, 0) << page;
        EXPECT_EQ(warnings.output, "") << page;
        const std::string text = CommandOutput("MANWIDTH=80 man -l " + Quoted(file) + " 2>/dev/null");
        EXPECT_NE(text.find("NAME"), std::string::npos) << page;
        EXPECT_NE(text.find("/usr/libexec/brakewater"), std::string::npos) << text;
        EXPECT_NE(text.find("Brakewater " + std::string(BW_VERSION)), std::string::npos) << text;
    }
}
