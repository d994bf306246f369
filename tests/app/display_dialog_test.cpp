// Display dialog logic against a real "setup.ini" in a scratch folder: what opening
// the dialog shows for a given file, and what OK returns, sets and writes.
#include "app/DisplayDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Enumeration order as a driver would give it; 640x480x8 is below 16 bits, 800x600x32
// comes twice (two refresh rates).
const std::vector<DisplayMode> kModes = {
    {640, 480, 8}, {640, 480, 16}, {800, 600, 32}, {800, 600, 32}, {1024, 768, 32}};

class DisplayDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/bw_display_dialog_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setup = dir / "setup.ini";
    }
    void TearDown() override { fs::remove_all(dir); }

    void WriteFile(const std::string& bytes) {
        std::ofstream(setup, std::ios::binary) << bytes;
        // An old time stamp, so a rewrite within the same second still shows.
        fs::last_write_time(setup, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    std::string ReadFile() {
        std::ifstream in(setup, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir, setup;
};

// Radio states in a compact form: mode, vsync, depth, stencil.
std::string Radios(const DisplayDialogControls& c) {
    std::string s;
    s += c.fullscreen ? "F" : "";
    s += c.windowed ? "W" : "";
    s += c.vsyncOn ? " on" : "";
    s += c.vsyncOff ? " off" : "";
    s += c.depth16 ? " 16" : "";
    s += c.depth24 ? " 24" : "";
    s += c.depth32 ? " 32" : "";
    s += c.stencilNone ? " none" : "";
    s += c.stencil8 ? " 8" : "";
    return s;
}
} // namespace

TEST_F(DisplayDialogTest, ListHoldsUsableModesNewestFirstWithDuplicates) {
    DisplayDialog dialog(setup.string());
    DisplayDialogControls controls;
    dialog.Init(kModes, controls);
    EXPECT_EQ(controls.modes,
              (std::vector<std::string>{"1024x768x32", "800x600x32", "800x600x32", "640x480x16"}));

    dialog.Init({}, controls);
    EXPECT_TRUE(controls.modes.empty());
    EXPECT_EQ(controls.selectedMode, -1);
}

struct InitCase {
    const char* name;
    std::optional<std::string> file; // nullopt: no setup.ini at all
    int selected;
    const char* radios;
};

TEST_F(DisplayDialogTest, OpeningSelectsSavedLineAndChecksSavedRadios) {
    const std::string longStencil = "800x600x32,WINDOWED,NO VSYNC,16," + std::string(40, ' ') + "8";
    const InitCase cases[] = {
        {"no file", std::nullopt, 0, "W off 16 none"},
        {"other letter case", "800X600X32,fullscreen,vsync,24,8", 1, "F on 24 8"},
        {"match wraps to top line", "1024x768x32,WINDOWED,NO VSYNC,32,0", 0, "W off 32 none"},
        {"prefix, short flags, missing numbers", "640x480,F,V", 3, "F on 16 none"},
        {"mode not offered", "1600x1200x32,FULLSCREEN,VSYNC,24,8", -1, "F on 24 8"},
        {"no commas", "800", 1, "W off 16 none"},
        {"empty file matches any line", "", 1, "W off 16 none"},
        {"huge and negative numbers", "800x600x32,W,N,99999999999999999999,-5", 1, "W off 16 8"},
        {"only 64 bytes are read", longStencil, 1, "W off 16 none"},
        {"mode field cut to 15 characters", "800x600x32_____too long", -1, "W off 16 none"},
        {"binary", std::string("\xff\xfe\x01,\x80\x00,FULLSCREEN", 17), -1, "W off 16 none"},
        {"extra fields", "800x600x32,FULLSCREEN,VSYNC,32,8,junk,,", 1, "F on 32 8"},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(setup);
        if (c.file) WriteFile(*c.file);
        DisplayDialog dialog(setup.string());
        DisplayDialogControls controls;
        dialog.Init(kModes, controls);
        EXPECT_EQ(controls.selectedMode, c.selected);
        EXPECT_EQ(Radios(controls), c.radios);
    }
}

TEST_F(DisplayDialogTest, SetupThatIsNotARegularFileCountsAsMissing) {
    fs::create_directory(setup); // also stands for a FIFO: opened without blocking, then refused
    DisplayDialog dialog(setup.string());
    DisplayDialogControls controls;
    dialog.Init(kModes, controls);
    EXPECT_FALSE(dialog.fileRead);
    EXPECT_EQ(controls.selectedMode, 0);
    // OK cannot write over a folder: silently ignored, the settings still hold.
    DisplaySettings settings;
    EXPECT_EQ(dialog.Ok(controls, settings), IDOK);
    EXPECT_EQ(settings.modeWidth, 1024);
    EXPECT_TRUE(fs::is_directory(setup));
}

struct OkCase {
    const char* name;
    std::optional<std::string> file;
    std::function<void(DisplayDialogControls&)> user; // what the user changes before OK
    int result;
    std::optional<std::string> written; // nullopt: the file is left exactly as it was
    DisplaySettings settings;           // checked when the result is IDOK
};

TEST_F(DisplayDialogTest, OkSetsFieldsAndWritesOnlyWhatChanged) {
    auto none = [](DisplayDialogControls&) {};
    const OkCase cases[] = {
        {"first run, 640x480 at 16 bits",
         std::nullopt,
         [](DisplayDialogControls& c) { c.selectedMode = 3; },
         IDOK,
         "640x480x16,WINDOWED,NO VSYNC,16,0",
         {640, 480, 640, 480, 16, 16, 0, false, false}},
        {"first run, top line",
         std::nullopt,
         none,
         IDOK,
         "1024x768x32,WINDOWED,NO VSYNC,16,0",
         {1024, 768, 1024, 768, 32, 16, 0, false, false}},
        {"other letter case, nothing changed",
         "800X600X32,WINDOWED,NO VSYNC,16,0",
         none,
         IDOK,
         std::nullopt,
         {800, 600, 800, 600, 32, 16, 0, false, false}},
        {"settings read, nothing changed",
         "800x600x32,FULLSCREEN,VSYNC,24,8",
         none,
         IDOK,
         std::nullopt,
         {800, 600, 800, 600, 32, 24, 8, true, true}},
        {"depth changed",
         "800x600x32,FULLSCREEN,VSYNC,24,8",
         [](DisplayDialogControls& c) { c.depth24 = false, c.depth32 = true; },
         IDOK,
         "800x600x32,FULLSCREEN,VSYNC,32,8",
         {800, 600, 800, 600, 32, 32, 8, true, true}},
        {"windowed and vsync changed",
         "800x600x32,FULLSCREEN,VSYNC,24,8",
         [](DisplayDialogControls& c) {
             c.fullscreen = false, c.windowed = true, c.vsyncOn = false, c.vsyncOff = true;
         },
         IDOK,
         "800x600x32,WINDOWED,NO VSYNC,24,8",
         {800, 600, 800, 600, 32, 24, 8, false, false}},
        {"mode line picked",
         "800x600x32,WINDOWED,NO VSYNC,16,0",
         [](DisplayDialogControls& c) { c.selectedMode = 0; },
         IDOK,
         "1024x768x32,WINDOWED,NO VSYNC,16,0",
         {1024, 768, 1024, 768, 32, 16, 0, false, false}},
        {"odd numbers read are rewritten",
         "800x600x32,WINDOWED,NO VSYNC,-7,0",
         none,
         IDOK,
         "800x600x32,WINDOWED,NO VSYNC,16,0",
         {800, 600, 800, 600, 32, 16, 0, false, false}},
        {"saved mode not offered", "1600x1200x32,WINDOWED,NO VSYNC,16,0", none, -1, std::nullopt, {}},
        {"no depth checked",
         std::nullopt,
         [](DisplayDialogControls& c) { c.depth16 = false; },
         -1,
         std::nullopt,
         {}},
        {"no stencil checked",
         std::nullopt,
         [](DisplayDialogControls& c) { c.stencilNone = false; },
         -1,
         std::nullopt,
         {}},
        {"no mode checked",
         std::nullopt,
         [](DisplayDialogControls& c) { c.windowed = false; },
         -1,
         std::nullopt,
         {}},
        {"no vsync checked",
         std::nullopt,
         [](DisplayDialogControls& c) { c.vsyncOff = false; },
         -1,
         std::nullopt,
         {}},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(setup);
        if (c.file) WriteFile(*c.file);
        const auto stamp = c.file ? fs::last_write_time(setup) : fs::file_time_type();

        DisplayDialog dialog(setup.string());
        DisplayDialogControls controls;
        dialog.Init(kModes, controls);
        c.user(controls);
        DisplaySettings settings;
        ASSERT_EQ(dialog.Ok(controls, settings), c.result);

        if (c.written) {
            EXPECT_EQ(ReadFile(), *c.written);
        } else if (c.file) {
            EXPECT_EQ(ReadFile(), *c.file);
            EXPECT_EQ(fs::last_write_time(setup), stamp);
        } else {
            EXPECT_FALSE(fs::exists(setup));
        }
        if (c.result != IDOK) continue;
        const DisplaySettings& e = c.settings;
        EXPECT_EQ(settings.width, e.width);
        EXPECT_EQ(settings.height, e.height);
        EXPECT_EQ(settings.modeWidth, e.modeWidth);
        EXPECT_EQ(settings.modeHeight, e.modeHeight);
        EXPECT_EQ(settings.colorBits, e.colorBits);
        EXPECT_EQ(settings.depthBits, e.depthBits);
        EXPECT_EQ(settings.stencilBits, e.stencilBits);
        EXPECT_EQ(settings.fullscreen, e.fullscreen);
        EXPECT_EQ(settings.vsync, e.vsync);
    }
}

TEST_F(DisplayDialogTest, RunCopiesIntoTheApplicationFieldsOnlyOnOk) {
    // The app object's field names, and one it must not touch.
    struct App {
        int width = 1, height = 1, modeWidth = 1, modeHeight = 1, colorBits = 1, depthBits = 1,
            stencilBits = 1;
        bool fullscreen = true, vsync = true;
        int untouched = 7;
    } app;
    // Without a display the view cannot open: an error, nothing set.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    EXPECT_EQ(RunDisplayDialog(app), -1);
    fs::current_path(old);
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(app.width, 1);
    EXPECT_EQ(app.untouched, 7);
}
