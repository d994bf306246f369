// End-to-end runs of the program on a private X server whose screen offers three
// modes: it opens with the display dialog, Enter accepts the preselected largest mode
// and the game window opens with the size written to "setup.ini" (kept as it is on
// the next run) and carrying the built-in icon, Esc ends the game; Esc on the dialog
// cancels with "Configuration cancelled" in a box that Enter confirms, on a server with
// X core fonts and on one without. Keys are typed through XTest and xdotool. Needs the
// built program in BW_RUN_DIR, Xvfb and xdotool.
#include "resources/WindowIcon.h"
#include "support/ProgramDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Xlib's macros (None, Bool) clash with GoogleTest's names, so X comes last.
#include "support/ScreenModes.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr const char* kDialogTitle = "Select Display Settings";

struct ScreenWindow {
    Window id = 0;
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
} // windows come and go while we look

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramTest : public ::testing::Test {
  protected:
    // The server's core fonts: as the machine has them, or (kNoCoreFonts) none.
    virtual std::string FontPath() const { return ""; }

    void SetUp() override {
        server = std::make_unique<XServer>(XServer::Reset::Never, FontPath());
        ASSERT_TRUE(server->Ready()) << "Xvfb did not start";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
        ASSERT_TRUE(AddScreenModes(display, {{800, 600}, {640, 480}}));
        XSetErrorHandler(IgnoreXErrors);
        const char* runDir = std::getenv("BW_RUN_DIR");
        ASSERT_NE(runDir, nullptr);
        program = fs::path(runDir) / "brakewater";
        ASSERT_TRUE(fs::exists(program));
        char pattern[] = "/tmp/bw_program_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        const fs::path archive = fs::path(runDir) / "Brakewater!.dat";
        if (fs::exists(archive)) fs::create_symlink(archive, dir / "Brakewater!.dat");
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (display) XCloseDisplay(display);
        fs::remove_all(dir);
    }

    void Start() {
        pid = fork();
        if (pid == 0) {
            const int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            if (chdir(dir.c_str()) != 0) _exit(127);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // The exit status, or nullopt when the program is still running after the wait
    // (looked at once with a limit of 0).
    std::optional<int> WaitForExit(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(100ms);
        }
    }

    // The program's top-level windows that are on the screen now.
    std::vector<ScreenWindow> ShownWindows() {
        std::vector<ScreenWindow> found;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            long owner = 0;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data) {
                if (items == 1) owner = *reinterpret_cast<long*>(data);
                XFree(data);
            }
            ScreenWindow w{children[i], "", attributes.x, attributes.y, attributes.width, attributes.height};
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                w.name = name;
                XFree(name);
            }
            if (owner == pid) found.push_back(w);
        }
        if (children) XFree(children);
        return found;
    }

    // Waits for a shown window of the program whose name is (or, with other, is not) the given one.
    std::optional<ScreenWindow> WaitForWindow(const std::string& name, bool other,
                                              std::chrono::seconds limit) {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            for (const ScreenWindow& w : ShownWindows())
                if ((w.name == name) != other) return w;
            if (WaitForExit(0s)) return std::nullopt;
            std::this_thread::sleep_for(200ms);
        }
        return std::nullopt;
    }

    // Types the key once on the window as soon as it is shown, and waits for it to go away.
    bool Dismiss(const std::string& name, KeySym key) {
        const auto window = WaitForWindow(name, false, 120s);
        if (!window) return false;
        TypeKey(*window, key);
        return WaitUntil(
            [&] {
                const std::vector<ScreenWindow> shown = ShownWindows();
                return std::none_of(shown.begin(), shown.end(),
                                    [&](const ScreenWindow& w) { return w.name == name; });
            },
            120s);
    }

    // Width and height of the icon the window shows to the desktop; 0 × 0 without one.
    std::pair<long, long> IconSize(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::pair<long, long> size{0, 0};
        const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
        if (XGetWindowProperty(display, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            if (items == 2) size = {reinterpret_cast<long*>(data)[0], reinterpret_cast<long*>(data)[1]};
            XFree(data);
        }
        return size;
    }

    void TypeKey(const ScreenWindow& window, KeySym key) {
        XTestFakeMotionEvent(display, -1, window.x + window.width / 2, window.y + window.height / 2,
                             CurrentTime);
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    }

    // Accepts the dialog with Enter, checks the game window's size, ends the game with Esc.
    void AcceptAndPlay(int& width, int& height) {
        Start();
        ASSERT_TRUE(Dismiss(kDialogTitle, XK_Return)) << ReadText(dir / "stderr.txt");

        const auto game = WaitForWindow(kDialogTitle, true, 120s);
        ASSERT_TRUE(game) << ReadText(dir / "stderr.txt");
        EXPECT_EQ(game->name.find("ERROR"), std::string::npos) << ReadText(dir / "stderr.txt");
        for (const ScreenWindow& w : ShownWindows())
            EXPECT_NE(w.name, kDialogTitle) << "the dialog is gone";
        width = game->width;
        height = game->height;
        WindowIcon icon;
        ASSERT_TRUE(DecodeWindowIcon(icon));
        EXPECT_EQ(IconSize(game->id), std::make_pair(long(icon.width), long(icon.height)));

        TypeKey(*game, XK_Escape);
        const auto status = WaitForExit(120s);
        ASSERT_TRUE(status) << "Esc ends the program";
        EXPECT_EQ(*status, 0) << ReadText(dir / "stderr.txt");
    }

    std::unique_ptr<XServer> server;
    Display* display = nullptr;
    fs::path program, dir;
    pid_t pid = -1;
};
} // namespace

TEST_F(ProgramTest, DialogAcceptedOpensTheChosenSizeAndIsRemembered) {
    // Without a file the top line of the list is chosen: the largest mode.
    const int topWidth = 1024, topHeight = 768;
    const std::string modeText = "1024x768x32";

    int width = 0, height = 0;
    AcceptAndPlay(width, height);
    EXPECT_EQ(ReadText(dir / "setup.ini"), modeText + ",WINDOWED,NO VSYNC,16,0");
    EXPECT_EQ(width, topWidth);
    EXPECT_EQ(height, topHeight);

    // Second run: the saved choice comes back and, unchanged, the file is left alone.
    const std::string saved = modeText + ",windowed,vsync,24,8";
    std::ofstream(dir / "setup.ini", std::ios::binary) << saved;
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(dir / "setup.ini", stamp);
    AcceptAndPlay(width, height);
    EXPECT_EQ(ReadText(dir / "setup.ini"), saved);
    EXPECT_EQ(fs::last_write_time(dir / "setup.ini"), stamp);
    EXPECT_EQ(width, topWidth);
    EXPECT_EQ(height, topHeight);
}

class CancelTest : public ProgramTest, public ::testing::WithParamInterface<bool> {
  protected:
    std::string FontPath() const override { return GetParam() ? "" : XServer::kNoCoreFonts; }
};

TEST_P(CancelTest, DialogCancelledSaysSoInABoxAndEnds) {
    Start();
    ASSERT_TRUE(Dismiss(kDialogTitle, XK_Escape)) << ReadText(dir / "stderr.txt");

    // The box waits until Enter confirms it.
    const std::string box = AwaitBox("ERROR");
    ASSERT_FALSE(box.empty()) << ReadText(dir / "stderr.txt");
    EXPECT_FALSE(WaitForExit(0s)) << "the program went on before the box was confirmed";
    TypeKeys(box, "Return");
    const std::optional<int> status = WaitForExit(120s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(BoxWindow("ERROR"), "");
    EXPECT_NE(ReadText(dir / "stderr.txt").find("ERROR: Configuration cancelled"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "setup.ini"));
}

INSTANTIATE_TEST_SUITE_P(CoreFonts, CancelTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithCoreFonts" : "WithoutCoreFonts";
                         });
