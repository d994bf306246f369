// console_x11_test.cpp — the console end to end in the real program on a private Xvfb
// server: F3 opens the panel, "c hello" compiles the example script, "r hello" runs it,
// and its greeting shows in the panel. Keys go in through xdotool; the panel's newest
// lines are compared in screenshots taken with ImageMagick (the last one is kept as
// console_x11_test.png). Needs Xvfb, xdotool, ImageMagick and the built program.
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

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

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

template <class Predicate> bool WaitFor(Predicate done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(200ms);
    }
    return done();
}

// A private X server whose display goes into the environment of what starts later.
struct XServer {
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
        pipeFd = fds[0];
        char c = 0;
        while (read(pipeFd, &c, 1) == 1 && c != '\n')
            display += c;
        if (!display.empty()) setenv("DISPLAY", (":" + display).c_str(), 1);
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (pipeFd >= 0) close(pipeFd);
    }
    pid_t pid = -1;
    int pipeFd = -1;
    std::string display;
};

struct Program {
    Program(const fs::path& program, const fs::path& folder) {
        pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            execl(program.c_str(), "brakewater", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
};

// The visible windows of the process: the settings dialog or the program's window.
std::string Window(pid_t pid, bool dialog) {
    const std::string ids =
        Output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    size_t at = 0;
    while (at < ids.size()) {
        size_t end = ids.find('\n', at);
        if (end == std::string::npos) end = ids.size();
        const std::string id = ids.substr(at, end - at);
        const bool isDialog =
            Output("xdotool getwindowname " + id + " 2>/dev/null") == "Select Display Settings";
        if (!id.empty() && isDialog == dialog) return id;
        at = end + 1;
    }
    return "";
}

void Keys(const std::string& window, const std::string& keys) {
    std::system(("xdotool windowfocus " + window + " " + keys + " >/dev/null 2>&1").c_str());
}

// Pixels that differ between two screenshots inside `crop` (WxH+X+Y).
long Differing(const std::string& a, const std::string& b, const std::string& crop) {
    const std::string count = Output("compare -metric AE \\( " + a + " -crop " + crop + " \\) \\( " + b +
                                     " -crop " + crop + " \\) null: 2>&1");
    return count.empty() ? -1 : std::atol(count.c_str());
}

void Screenshot(const std::string& window, const std::string& png) {
    std::system(("import -window " + window + " " + png + " 2>/dev/null").c_str());
}

TEST(ConsoleProgram, CompileAndRunShowInThePanel) {
    const char* runDir = std::getenv("BW_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    const fs::path program = fs::path(runDir) / "brakewater";
    if (!fs::exists(program)) GTEST_SKIP() << "build the program first";
    XServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(WaitFor([] { return std::system("xdpyinfo >/dev/null 2>&1") == 0; }, 30s));

    // A working folder of its own with the run folder's files linked in.
    const fs::path folder = fs::temp_directory_path() / ("bw-console-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(runDir)) {
        const std::string name = entry.path().filename().string();
        if (name != "setup.ini" && name != "brakewater" && entry.path().extension() != ".amx")
            fs::create_symlink(entry.path(), folder / name);
    }
    ASSERT_TRUE(fs::exists(folder / "hello.sma"));

    Program run(program, folder);
    ASSERT_TRUE(
        WaitFor([&] { return !Window(run.pid, true).empty() || !Window(run.pid, false).empty(); }, 60s));
    if (const std::string dialog = Window(run.pid, true); !dialog.empty()) Keys(dialog, "key Return");
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = Window(run.pid, false)).empty(); }, 60s));
    std::this_thread::sleep_for(2s);

    Keys(window, "key F3");
    std::this_thread::sleep_for(1s);
    Keys(window, "type --delay 50 'c hello'");
    Keys(window, "key Return");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "hello.amx"); }, 30s)) << "nothing compiled";
    std::this_thread::sleep_for(1s);
    const std::string geometry =
        Output("xdotool getwindowgeometry " + window + " | grep Geometry | awk '{print $2}'");
    const int width = std::atoi(geometry.c_str());
    const int height = std::atoi(geometry.substr(geometry.find('x') + 1).c_str());
    // The panel's newest lines: the right half of the window, its bottom 72 pixels.
    const std::string crop =
        std::to_string(width / 2) + "x72+" + std::to_string(width / 2) + "+" + std::to_string(height - 80);
    const std::string before = (folder / "before.png").string();
    Screenshot(window, before);

    Keys(window, "type --delay 50 'r hello'");
    Keys(window, "key Return");
    std::this_thread::sleep_for(3s);
    const std::string after = (fs::current_path() / "console_x11_test.png").string();
    Screenshot(window, after);
    EXPECT_GT(Differing(before, after, crop), 100) << "the panel did not change; see " << after;
    Keys(window, "key Escape");
    fs::remove_all(folder);
}

} // namespace
