// ProgramDriver.cpp — X server, program process, xdotool and ImageMagick helpers.
#include "support/ProgramDriver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string CommandOutput(const std::string& command) {
    std::string text = RunCommand(command).output;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

XServer::XServer(Reset reset) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server writes its display number to the pipe once it accepts connections.
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> args = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                                     "1024x768x24", "-nolisten",  "tcp",      "-r"};
    if (reset == Reset::Never) args.push_back("-noreset");
    args.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        execvp("Xvfb", const_cast<char* const*>(args.data()));
        _exit(127);
    }
    close(fds[1]);
    // The server may write the number and the line end separately; the pipe stays
    // open while it lives.
    numberPipe = fds[0];
    char c = 0;
    while (pid > 0 && read(numberPipe, &c, 1) == 1 && c != '\n')
        display += c;
    if (!display.empty()) {
        display = ":" + display;
        setenv("DISPLAY", display.c_str(), 1);
    }
}

XServer::~XServer() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    if (numberPipe >= 0) close(numberPipe);
}

bool XServer::Ready() {
    return !display.empty() &&
           WaitUntil([] { return std::system("xdpyinfo >/dev/null 2>&1") == 0; }, std::chrono::seconds(30));
}

ProgramRun::ProgramRun(const std::filesystem::path& runDir) {
    folder = std::filesystem::temp_directory_path() / ("bw-run-" + std::to_string(getpid()));
    errorsFile = folder / "stderr.txt";
    ownsFolder = true;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(runDir)) {
        const std::string name = entry.path().filename().string();
        // Compiled scripts stay out too, so a run compiles and writes its own.
        if (name != "setup.ini" && name != "brakewater" && entry.path().extension() != ".amx")
            std::filesystem::create_symlink(entry.path(), folder / name);
    }
    Start(runDir / "brakewater");
}

ProgramRun::ProgramRun(const std::filesystem::path& command, const std::filesystem::path& workingFolder,
                       const std::filesystem::path& errors) {
    folder = workingFolder;
    errorsFile = errors;
    Start(command);
}

void ProgramRun::Start(const std::filesystem::path& command) {
    pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors >= 0) dup2(errors, STDERR_FILENO);
        execl(command.c_str(), command.filename().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

std::string ProgramRun::Errors() const {
    std::ifstream in(errorsFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ProgramRun::~ProgramRun() {
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    if (ownsFolder) std::filesystem::remove_all(folder, ignored);
}

namespace {
std::vector<std::pair<std::string, std::string>> VisibleWindows(pid_t pid) {
    std::vector<std::pair<std::string, std::string>> windows;
    const std::string ids =
        CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    size_t at = 0;
    while (at < ids.size()) {
        size_t end = ids.find('\n', at);
        if (end == std::string::npos) end = ids.size();
        const std::string id = ids.substr(at, end - at);
        if (!id.empty())
            windows.emplace_back(id, CommandOutput("xdotool getwindowname " + id + " 2>/dev/null"));
        at = end + 1;
    }
    return windows;
}
} // namespace

std::string ProgramRun::Window(const std::string& title) {
    for (const auto& [id, name] : VisibleWindows(pid))
        if (name == title) return id;
    return "";
}

std::string ProgramRun::AwaitWindow(const std::string& title, std::chrono::seconds limit) {
    std::string id;
    WaitUntil([&] { return !(id = Window(title)).empty(); }, limit);
    return id;
}

std::string ProgramRun::WindowOtherThan(const std::string& title) {
    for (const auto& [id, name] : VisibleWindows(pid))
        if (name != title) return id;
    return "";
}

int ProgramRun::Wait(std::chrono::seconds limit) {
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) return -1;
    exited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each key is held for half the delay. The program reads a key's state once a frame,
// and a press and release that both arrive between two frames are never seen, so the
// hold must outlast a frame of a sanitizer build on a busy machine.
void TypeKeys(const std::string& window, const std::string& keys) {
    std::system(("xdotool windowfocus --sync " + window + " key --delay 600 " + keys).c_str());
}

void TypeText(const std::string& window, const std::string& text) {
    std::system(("xdotool windowfocus --sync " + window + " type --delay 60 '" + text + "'").c_str());
}

void HoldKey(const std::string& window, const std::string& key) {
    std::system(("xdotool windowfocus --sync " + window + " keydown " + key).c_str());
}

void ReleaseKey(const std::string& key) {
    std::system(("xdotool keyup " + key).c_str());
}

Screenshot TakeScreenshot(const std::string& window, const std::string& savePath) {
    Screenshot shot;
    const std::string file =
        savePath.empty() ? std::string("/tmp/bw-shot-") + std::to_string(getpid()) + ".png" : savePath;
    if (std::system(("import -window " + window + " " + file + " 2>/dev/null").c_str()) != 0) return shot;
    const std::string size = CommandOutput("identify -format '%w %h' " + file + " 2>/dev/null");
    if (std::sscanf(size.c_str(), "%d %d", &shot.width, &shot.height) != 2) return shot;
    if (FILE* pipe = popen(("convert " + file + " -depth 8 rgb:- 2>/dev/null").c_str(), "r")) {
        unsigned char buffer[65536];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            shot.rgb.insert(shot.rgb.end(), buffer, buffer + n);
        pclose(pipe);
    }
    if (savePath.empty()) std::remove(file.c_str());
    return shot;
}
