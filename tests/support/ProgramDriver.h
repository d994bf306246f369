// ProgramDriver.h — drives the built program end to end on X: a private Xvfb server,
// the program started in a working folder of its own (the run folder linked in),
// its windows found by title with xdotool, keys typed with xdotool, and screenshots
// read from the X server. Every wait is for a condition, with a limit that only a
// broken program reaches. Needs Xvfb and xdotool on the machine.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// Output of a shell command, trailing line ends and spaces removed.
std::string CommandOutput(const std::string& command);

// A shell command's exit status (-1 when it did not exit) and its whole standard
// output, as it was written.
struct CommandRun {
    int status = -1;
    std::string output;
};
CommandRun RunCommand(const std::string& command);

// Polls `done` every 100 ms until it holds or the limit passes.
template <class Predicate> bool WaitUntil(Predicate done, std::chrono::seconds limit);

// A private X server whose display goes into this process's environment. It never
// resets (a server whose last client leaves would, refusing whoever connects during
// the reset) and has no key auto-repeat (a key held until the program acts on it
// must not be typed again meanwhile). One that resets, as a bare Xvfb does, serves
// tests of just that; it is ready when constructed, and Ready would reset it. A font
// path replaces the server's own list of core font folders: kNoCoreFonts leaves only
// the two fonts built into the server, as on a machine without X core fonts.
class XServer {
  public:
    enum class Reset { Never, WhenLastClientLeaves };
    static constexpr const char* kNoCoreFonts = "built-ins";
    explicit XServer(Reset reset = Reset::Never, const std::string& fontPath = "");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // True once the server answers.
    bool Ready();
    pid_t pid = -1;
    int numberPipe = -1;
    std::string display;
};

// The program running in a scratch folder that links everything of the run folder
// except the program, "setup.ini" and compiled scripts. Its standard error goes to
// "stderr.txt" there. Or any command started in a folder of the caller's, which stays,
// with its standard error in a file of the caller's choosing.
class ProgramRun {
  public:
    explicit ProgramRun(const std::filesystem::path& runDir);
    ProgramRun(const std::filesystem::path& command, const std::filesystem::path& workingFolder,
               const std::filesystem::path& errorsFile);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Visible window ids of the program with the given title, or with any other title.
    std::string Window(const std::string& title);
    std::string WindowOtherThan(const std::string& title);
    // The window's id once it shows; empty when it has not shown within the limit.
    std::string AwaitWindow(const std::string& title, std::chrono::seconds limit = std::chrono::seconds(120));
    // The exit code, or -1 while it still runs after the limit.
    int Wait(std::chrono::seconds limit);
    // What the program wrote to standard error so far.
    std::string Errors() const;

    std::filesystem::path folder;
    std::filesystem::path errorsFile;
    pid_t pid = -1;
    bool exited = false;

  private:
    void Start(const std::filesystem::path& command);
    bool ownsFolder = false;
};

// A message box, or any window, shown with exactly this caption: found by name over
// the whole window tree, whoever shows it (the program itself, or a child process of
// it as SDL's own box is). The id of a visible one, or empty.
std::string BoxWindow(const std::string& caption);
// The id once such a window shows; empty when none has shown within the limit.
std::string AwaitBox(const std::string& caption, std::chrono::seconds limit = std::chrono::seconds(120));

// Focuses the window and types xdotool key names ("Return", "F3", "2").
void TypeKeys(const std::string& window, const std::string& keys);
// Types text as characters.
void TypeText(const std::string& window, const std::string& text);
// Focuses the window and presses the key without letting it go; ReleaseKey lets it go.
void HoldKey(const std::string& window, const std::string& key);
void ReleaseKey(const std::string& key);

// A window's picture as the screen shows it: RGB rows top first.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    bool Valid() const { return width > 0 && height > 0 && rgb.size() == size_t(width) * size_t(height) * 3; }
    const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};
// Takes the window's picture (invalid when the window is not on the screen), saving a
// PNG copy at `savePath` when it is not empty.
Screenshot TakeScreenshot(const std::string& window, const std::string& savePath = "");

template <class Predicate> bool WaitUntil(Predicate done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        struct timespec pause {
            0, 100000000
        };
        nanosleep(&pause, nullptr);
    }
    return done();
}
