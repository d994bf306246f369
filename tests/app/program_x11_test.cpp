// program_x11_test.cpp — the real program end to end, on a private Xvfb server: its
// window opens and shows drawn frames, F11 rebuilds window and context, Esc ends it
// with exit code 0. The settings dialog, when it comes up, is accepted with Enter.
// Keys go in through xdotool; frames are checked by reading the window back with
// ImageMagick. Needs Xvfb, xdotool, ImageMagick and the built program.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
using namespace std::chrono_literals;

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

constexpr const char* kDialogTitle = "Select Display Settings";

// Visible windows of the process, as (id, title) lines.
std::vector<std::pair<std::string, std::string>> Windows(pid_t pid) {
    std::vector<std::pair<std::string, std::string>> windows;
    const std::string ids =
        Output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    size_t at = 0;
    while (at < ids.size()) {
        size_t end = ids.find('\n', at);
        if (end == std::string::npos) end = ids.size();
        const std::string id = ids.substr(at, end - at);
        if (!id.empty()) windows.emplace_back(id, Output("xdotool getwindowname " + id + " 2>/dev/null"));
        at = end + 1;
    }
    return windows;
}

// The program's own window (not the settings dialog, not a message box); empty while
// there is none.
std::string GameWindow(pid_t pid) {
    for (const auto& [id, title] : Windows(pid))
        if (title != kDialogTitle && title != "ERROR") return id;
    return "";
}

bool ErrorBoxShown(pid_t pid) {
    for (const auto& [id, title] : Windows(pid))
        if (title == "ERROR") return true;
    return false;
}

std::string DialogWindow(pid_t pid) {
    for (const auto& [id, title] : Windows(pid))
        if (title == kDialogTitle) return id;
    return "";
}

template <class Predicate> bool WaitFor(Predicate done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

// The mean brightness of the window's content, 0 (black) to 1. A window that was never
// drawn into stays black.
double Brightness(const std::string& window) {
    const std::string mean = Output("import -window " + window + " -format '%[fx:mean]' info: 2>/dev/null");
    return mean.empty() ? 0.0 : std::atof(mean.c_str());
}

bool Drawn(const std::string& window) {
    return Brightness(window) > 0.01;
}

// A private X server, so keys and focus are not shared with other tests running at the
// same time; its display name goes into the environment of everything started later.
class XServer {
  public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Read up to the line end; the pipe stays open while the server lives, as it
        // may write the number and the line end separately.
        numberPipe = fds[0];
        char c = 0;
        while (pid > 0 && read(numberPipe, &c, 1) == 1 && c != '\n')
            display += c;
        if (!display.empty()) {
            display = ":" + display;
            setenv("DISPLAY", display.c_str(), 1);
        }
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (numberPipe >= 0) close(numberPipe);
    }
    pid_t pid = -1;
    int numberPipe = -1;
    std::string display;
};

class Program {
  public:
    Program(const std::filesystem::path& program, const std::filesystem::path& folder) {
        pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            execl(program.c_str(), "brakewater", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The exit code, or -1 when the program is still running after the limit.
    int Wait(std::chrono::seconds limit) {
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended) return -1;
        exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid = -1;
    bool exited = false;
};

// A working folder of its own, so the settings the dialog writes stay out of the run
// folder; everything else of the run folder is linked in.
std::filesystem::path WorkingFolder(const std::filesystem::path& runDir) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bw-program-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(runDir)) {
        const std::string name = entry.path().filename().string();
        if (name != "setup.ini" && name != "brakewater")
            std::filesystem::create_symlink(entry.path(), folder / name);
    }
    return folder;
}

void Keys(const std::string& window, const std::string& keys) {
    std::system(("xdotool windowfocus " + window + " key " + keys).c_str());
}
} // namespace

TEST(Program, RunsFramesSwitchesOnF11AndQuitsOnEsc) {
    XServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(WaitFor([] { return std::system("xdpyinfo >/dev/null 2>&1") == 0; }, 30s))
        << "Xvfb does not answer";
    const char* runDir = std::getenv("BW_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    const std::filesystem::path program = std::filesystem::path(runDir) / "brakewater";
    ASSERT_TRUE(std::filesystem::exists(program)) << "build the program first";
    const std::filesystem::path folder = WorkingFolder(runDir);

    Program run(program, folder);
    ASSERT_GT(run.pid, 0);

    // Accept the display settings the dialog offers first.
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !DialogWindow(run.pid).empty() || !GameWindow(run.pid).empty(); }, 60s))
        << "no window";
    if (const std::string dialog = DialogWindow(run.pid); !dialog.empty()) Keys(dialog, "Return");

    std::string first;
    ASSERT_TRUE(
        WaitFor([&] { return !(first = GameWindow(run.pid)).empty() || ErrorBoxShown(run.pid); }, 60s))
        << "no program window";
    ASSERT_FALSE(ErrorBoxShown(run.pid)) << "the program reported an error (is the data archive built?)";
    EXPECT_TRUE(WaitFor([&] { return Drawn(first); }, 30s)) << Brightness(first);

    // The main loop acts on F11 while it is held, so hold it a moment, as a hand would.
    Keys(first, "keydown F11 sleep 0.3 keyup F11");
    std::string second;
    ASSERT_TRUE(WaitFor(
        [&] {
            second = GameWindow(run.pid);
            return !second.empty() && second != first;
        },
        60s))
        << "the window was not rebuilt";
    EXPECT_TRUE(WaitFor([&] { return Drawn(second); }, 30s)) << Brightness(second);

    Keys(second, "Escape");
    EXPECT_EQ(run.Wait(60s), 0);
    std::filesystem::remove_all(folder);
}
