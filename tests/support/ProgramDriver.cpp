// ProgramDriver.cpp — X server, program process, xdotool and screenshot helpers.
#include "support/ProgramDriver.h"

#include "support/Fixtures.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

XServer::XServer(Reset reset, const std::string& fontPath) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server writes its display number to the pipe once it accepts connections.
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> args = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                                     "1024x768x24", "-nolisten",  "tcp",      "-r"};
    if (reset == Reset::Never) args.push_back("-noreset");
    if (!fontPath.empty()) {
        args.push_back("-fp");
        args.push_back(fontPath.c_str());
    }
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

namespace {
// A text property of the window as its bytes: the name in whatever encoding it was
// stored (SDL's box stores even WM_NAME as UTF-8, which Xlib's and xdotool's name
// lookups pass over).
std::string TextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    std::string text;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr)) {
        if (reply->format == 8)
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return text;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr)) {
        atom = reply->atom;
        std::free(reply);
    }
    return atom;
}

// The first viewable window below `parent` (at any depth) named `caption`, or 0.
xcb_window_t FindNamed(xcb_connection_t* connection, xcb_window_t parent, const std::string& caption,
                       xcb_atom_t netName) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    xcb_window_t found = 0;
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        const xcb_window_t child = children[i];
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, child), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable) continue;
        std::string name = netName ? TextProperty(connection, child, netName) : "";
        if (name.empty()) name = TextProperty(connection, child, XCB_ATOM_WM_NAME);
        found = name == caption ? child : FindNamed(connection, child, caption, netName);
    }
    std::free(tree);
    return found;
}
} // namespace

// Read straight from the server: xdotool's name search misses SDL's box, whose names
// are UTF-8 only.
std::string BoxWindow(const std::string& caption) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t found = 0;
    if (!xcb_connection_has_error(connection)) {
        const xcb_atom_t netName = Atom(connection, "_NET_WM_NAME");
        for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem && !found;
             xcb_screen_next(&screen))
            found = FindNamed(connection, screen.data->root, caption, netName);
    }
    xcb_disconnect(connection);
    return found ? std::to_string(found) : "";
}

std::string AwaitBox(const std::string& caption, std::chrono::seconds limit) {
    std::string id;
    WaitUntil([&] { return !(id = BoxWindow(caption)).empty(); }, limit);
    return id;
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

namespace {
// How the server stores a pixel of the given depth and visual: bits a pixel and the
// colour masks; false for a visual without them. (GLX may pick a direct colour visual,
// whose colour map on Xvfb is the identity.)
struct PixelLayout {
    int bitsPerPixel = 0;
    uint32_t red = 0, green = 0, blue = 0;
};

bool FindLayout(xcb_connection_t* connection, uint8_t depth, xcb_visualid_t visual, PixelLayout& layout) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) layout.bitsPerPixel = f.data->bits_per_pixel;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual && (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                                    v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR)) {
                    layout.red = v.data->red_mask;
                    layout.green = v.data->green_mask;
                    layout.blue = v.data->blue_mask;
                }
    return (layout.bitsPerPixel == 24 || layout.bitsPerPixel == 32) && layout.red && layout.green &&
           layout.blue;
}

unsigned char Channel(uint32_t pixel, uint32_t mask) {
    int shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<unsigned char>(((pixel >> shift) & mask) * 255u / mask);
}
} // namespace

// Read straight from the server (through XCB, whose errors are answers rather than a
// process-wide handler): a picture takes milliseconds, so a wait for something on the
// screen sees it while it is there.
Screenshot TakeScreenshot(const std::string& window, const std::string& savePath) {
    Screenshot shot;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t id = static_cast<xcb_window_t>(std::strtoul(window.c_str(), nullptr, 0));
    xcb_get_geometry_reply_t* geometry = nullptr;
    xcb_get_window_attributes_reply_t* attributes = nullptr;
    xcb_get_image_reply_t* image = nullptr;
    PixelLayout layout;
    if (!xcb_connection_has_error(connection) && id != 0 &&
        (geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr)) &&
        (attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id),
                                                      nullptr)) &&
        FindLayout(connection, geometry->depth, attributes->visual, layout) &&
        (image = xcb_get_image_reply(connection,
                                     xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0,
                                                   geometry->width, geometry->height, ~0u),
                                     nullptr))) {
        const int width = geometry->width, height = geometry->height, bytes = layout.bitsPerPixel / 8;
        // Rows are padded to the server's scanline unit; pixels are stored in its byte order.
        const size_t length = size_t(xcb_get_image_data_length(image));
        const size_t stride = height > 0 ? length / size_t(height) : 0;
        const bool lsbFirst = xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        if (stride >= size_t(width) * size_t(bytes)) {
            const uint8_t* data = xcb_get_image_data(image);
            shot.rgb.resize(size_t(width) * size_t(height) * 3);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* p = data + size_t(y) * stride + size_t(x) * size_t(bytes);
                    uint32_t pixel = 0;
                    for (int b = 0; b < bytes; ++b)
                        pixel |= uint32_t(p[lsbFirst ? b : bytes - 1 - b]) << (8 * b);
                    unsigned char* out = &shot.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                    out[0] = Channel(pixel, layout.red);
                    out[1] = Channel(pixel, layout.green);
                    out[2] = Channel(pixel, layout.blue);
                }
            shot.width = width;
            shot.height = height;
        }
    }
    std::free(image);
    std::free(attributes);
    std::free(geometry);
    xcb_disconnect(connection);
    if (shot.Valid() && !savePath.empty())
        WriteFile(savePath, EncodePng(PngPicture(shot.width, shot.height, 2, 8, shot.rgb)));
    return shot;
}
