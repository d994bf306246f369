// capture — plays a scene of the demo headless and writes screenshots; with --timedemo
// it doubles as the demo's benchmark. It builds the real application object on SDL's
// offscreen video driver with a silent sound output, enters the chosen scene, runs
// frames with a fixed frame time and reads the pictures back. Needs the whole program
// (bw_demo), whose PNG writer saves the pictures.
#include "app/GLFrameHook.h"
#include "data/DRPngWriter.h"
#include "data/Exception.h"
#include "demo/Brakewater.h"
#include "platform/FrameClock.h"
#include "platform/Memory.h"
#include "platform/VirtualKeys.h"
#include "render/GLCamera.h"
#include "render/GLFlatTerrain.h"
#include "render/GLFrameProfile.h"
#include "render/GLWorld.h"
#include "scenes/IntroScene.h"
#include "script/GLConsole.h"
#include "small/ScCompile.h"
#include "sound/OpenALSoundDevice.h"
#include "sound/SoundSystem.h"
#include "tools/capture/GLCallCounter.h"

#include <GL/gl.h>
#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
// The tool's part of each frame the program's own loop runs: the camera's path,
// the frame's timing and its pictures.
class CaptureFrame final : public GLFrameHook {
  public:
    std::function<void()> sceneUpdated, frameDrawn;
    void SceneUpdated() override { sceneUpdated(); }
    void FrameDrawn() override { frameDrawn(); }
};

const char* const kUsage =
    "usage: capture [options]\n"
    "Plays a scene of the demo headless (SDL's offscreen video driver unless SDL_VIDEODRIVER\n"
    "names another, silent sound) with a fixed frame time and writes PNG screenshots. Runs in\n"
    "the folder that holds \"Brakewater!.dat\".\n"
    "\n"
    "  --dir DIR              change to DIR first (default: the current folder)\n"
    "  --scene N              0 splash, 1 intro, 2 fly-through (default 2)\n"
    "  --size WxH             frame size in pixels (default 800x600)\n"
    "  --frames N             frames to run after loading (default 1)\n"
    "  --dt SECONDS           fixed frame time (default 0.0166667, 60 frames a second)\n"
    "  --camera X,Y,Z         place the camera there after loading\n"
    "  --look X,Y,Z           turn the camera towards that point (up stays up)\n"
    "  --hold KEY[:FROM:TO]   hold up, down, left, right or a digit during frames FROM..TO\n"
    "                         (1-based, inclusive; default every frame); repeatable, also for\n"
    "                         one key, which is then held in every range given\n"
    "  --mouse DX,DY          mouse motion in pixels before every frame\n"
    "  --shot N:FILE          write frame N (1-based, at most --frames) to FILE; repeatable\n"
    "  --out FILE             write the last frame run to FILE\n"
    "  --every K:PATTERN      write every K-th frame to PATTERN (a printf pattern, e.g. f%04d.png)\n"
    "  --overlay              draw the overlays (help lines, frame rate) as the game does\n"
    "  --help-mode N          the help overlay once the scene is entered: 0 none, 1 the F1 hint,\n"
    "                         2 the scene's lines, 3 the key list and the scene's lines (F1)\n"
    "  --pad                  plug in a game pad at rest before the first frame: its notice\n"
    "                         shows and the help names its buttons\n"
    "  --console LINE         type LINE into the console after loading, e.g. --console 'c tour'\n"
    "                         --console 'r tour'; repeatable; what it writes goes to stderr, and\n"
    "                         the compiler reads the run folder's include/\n"
    "  --path                 fly the benchmark path over the islands (sets the camera every frame)\n"
    "  --timedemo             print when each intro step begins (simulated time), the frames per\n"
    "                         second, the CPU time per frame, the load time and the peak memory\n"
    "  --null-driver          let the OpenGL driver drop all drawing (GALLIUM_NOOP), so that the\n"
    "                         CPU time per frame is the engine's own; that driver never frees what\n"
    "                         it is sent, so no peak memory is reported\n"
    "  --resident K           print the resident memory after every K-th frame, and what the\n"
    "                         heap holds allocated (a leak climbs there too; memory the heap\n"
    "                         keeps for later shows only in the resident size)\n"
    "  --until-phase P        (intro) stop once step P (0 to 7) has begun, or after --frames\n"
    "                         frames\n"
    "  --no-reflection        draw the sea opaque, without the world's mirrored image (to set the\n"
    "                         rest of the frame against engines that draw no reflection)\n"
    "  --seed N               seed the random numbers (trees, flares, particles) with N instead\n"
    "                         of the clock, so that two runs draw the same pictures\n"
    "  --profile              print where the frame's time goes, stage by stage, with the\n"
    "                         triangles, fragments, texture binds and state changes of each\n"
    "                         (the driver finishes every stage, so the frames run slower)\n"
    "  --profile-from N       profile only from frame N on (a stretch of the path)\n"
    "  --help                 this text\n"
    "\n"
    "N, K, FROM, TO, W, H, DX, DY and P are whole numbers. Every picture asked for is written,\n"
    "also when several fall on one frame.\n"
    "Exit status: 0 on success; 1 when the scene could not be entered or a picture was not\n"
    "written (a file that could not be, or a --shot frame that the run stopped before, named\n"
    "in the message); 2 for a wrong command line (the message names the option).\n";

struct Hold {
    int key = 0;
    int from = 1;
    int to = 1 << 30;
};

struct Options {
    std::string dir;
    int scene = 2;
    int width = 800, height = 600;
    int frames = 1;
    double dt = 1.0 / 60.0;
    bool hasCamera = false, hasLook = false;
    M3Vector camera, look;
    std::vector<Hold> holds;
    int mouseDX = 0, mouseDY = 0;
    std::multimap<int, std::string> shots; // frame → file
    std::string out;
    int every = 0;
    std::string everyPattern;
    bool overlay = false;
    int helpMode = -1;
    bool pad = false;
    std::vector<std::string> consoleLines;
    bool path = false;
    bool timedemo = false;
    bool nullDriver = false;
    bool noReflection = false;
    bool profile = false;
    int profileFrom = 1;
    long seed = -1;
    int resident = 0;
    int untilPhase = -1;
};

// Frames a run may ask for.
constexpr int kMaxFrames = 1000000;

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "capture: %s\n%s", text.c_str(), "Try capture --help.\n");
    std::exit(2);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text)
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    return parts;
}

// The whole number `text` when it lies within low … high; otherwise the command line
// is refused, naming the option.
int WholeNumber(const std::string& option, const std::string& text, int low, int high) {
    const bool digits = text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string::npos;
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (text.empty() || text == "-" || !digits || errno == ERANGE || value < low || value > high)
        Fail(option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
             ", not \"" + text + "\"");
    return int(value);
}

// A finite number; otherwise the command line is refused, naming the option.
float Number(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end || !std::isfinite(value))
        Fail(option + " takes numbers, not \"" + text + "\"");
    return value;
}

M3Vector Point(const std::string& option, const std::string& text) {
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 3) Fail(option + " takes X,Y,Z, not \"" + text + "\"");
    return {Number(option, parts[0]), Number(option, parts[1]), Number(option, parts[2])};
}

int KeyCode(const std::string& name) {
    if (name == "up") return kKeyUp;
    if (name == "down") return kKeyDown;
    if (name == "left") return kKeyLeft;
    if (name == "right") return kKeyRight;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
    return 0;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) Fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--dir") {
            o.dir = value();
        } else if (arg == "--scene") {
            o.scene = WholeNumber(arg, value(), 0, 2);
        } else if (arg == "--size") {
            const std::string spec = value();
            const std::vector<std::string> parts = Split(spec, 'x');
            if (parts.size() != 2) Fail("--size takes WxH, not \"" + spec + "\"");
            o.width = WholeNumber(arg, parts[0], 16, 8192);
            o.height = WholeNumber(arg, parts[1], 16, 8192);
        } else if (arg == "--frames") {
            o.frames = WholeNumber(arg, value(), 1, kMaxFrames);
        } else if (arg == "--dt") {
            o.dt = Number(arg, value());
            if (!(o.dt > 0 && o.dt <= 10)) Fail("--dt lies above 0 and at most 10 seconds");
        } else if (arg == "--camera") {
            o.camera = Point(arg, value());
            o.hasCamera = true;
        } else if (arg == "--look") {
            o.look = Point(arg, value());
            o.hasLook = true;
        } else if (arg == "--hold") {
            const std::string spec = value();
            const std::vector<std::string> parts = Split(spec, ':');
            Hold hold;
            hold.key = KeyCode(parts[0]);
            if (!hold.key) Fail("unknown key in --hold " + spec);
            if (parts.size() == 3) {
                hold.from = WholeNumber(arg, parts[1], 1, kMaxFrames);
                hold.to = WholeNumber(arg, parts[2], hold.from, kMaxFrames);
            } else if (parts.size() != 1) {
                Fail("--hold takes KEY or KEY:FROM:TO, not \"" + spec + "\"");
            }
            o.holds.push_back(hold);
        } else if (arg == "--mouse") {
            const std::string spec = value();
            const std::vector<std::string> parts = Split(spec, ',');
            if (parts.size() != 2) Fail("--mouse takes DX,DY, not \"" + spec + "\"");
            o.mouseDX = WholeNumber(arg, parts[0], -10000, 10000);
            o.mouseDY = WholeNumber(arg, parts[1], -10000, 10000);
        } else if (arg == "--shot") {
            const std::string spec = value();
            const size_t colon = spec.find(':');
            if (colon == std::string::npos || colon + 1 == spec.size())
                Fail("--shot takes N:FILE, not \"" + spec + "\"");
            o.shots.emplace(WholeNumber(arg, spec.substr(0, colon), 1, kMaxFrames), spec.substr(colon + 1));
        } else if (arg == "--out") {
            o.out = value();
        } else if (arg == "--every") {
            const std::string spec = value();
            const size_t colon = spec.find(':');
            if (colon == std::string::npos) Fail("--every takes K:PATTERN, not \"" + spec + "\"");
            o.every = WholeNumber(arg, spec.substr(0, colon), 1, kMaxFrames);
            o.everyPattern = spec.substr(colon + 1);
            // One %d (with flags and width) and nothing else that printf would read.
            const size_t percent = o.everyPattern.find('%');
            const size_t d = o.everyPattern.find('d', percent == std::string::npos ? 0 : percent);
            if (percent == std::string::npos || d == std::string::npos ||
                o.everyPattern.find_first_not_of("0123456789-", percent + 1) != d ||
                o.everyPattern.find('%', d) != std::string::npos)
                Fail("the --every pattern holds exactly one %d");
        } else if (arg == "--overlay") {
            o.overlay = true;
        } else if (arg == "--help-mode") {
            o.helpMode = std::atoi(value());
            if (o.helpMode < 0 || o.helpMode > 3) Fail("the help mode is 0, 1, 2 or 3");
        } else if (arg == "--pad") {
            o.pad = true;
        } else if (arg == "--console") {
            o.consoleLines.push_back(value());
        } else if (arg == "--path") {
            o.path = true;
        } else if (arg == "--timedemo") {
            o.timedemo = true;
        } else if (arg == "--null-driver") {
            o.nullDriver = true;
        } else if (arg == "--no-reflection") {
            o.noReflection = true;
        } else if (arg == "--seed") {
            o.seed = WholeNumber(arg, value(), 0, 0x7FFFFFFF);
        } else if (arg == "--profile") {
            o.profile = true;
        } else if (arg == "--profile-from") {
            o.profile = true;
            o.profileFrom = WholeNumber(arg, value(), 1, kMaxFrames);
        } else if (arg == "--resident") {
            o.resident = WholeNumber(arg, value(), 1, kMaxFrames);
        } else if (arg == "--until-phase") {
            o.untilPhase = WholeNumber(arg, value(), 0, 7);
        } else {
            Fail("unknown option " + arg);
        }
    }
    for (const auto& [frame, file] : o.shots)
        if (frame > o.frames)
            Fail("--shot " + std::to_string(frame) + ":" + file + " lies beyond --frames " +
                 std::to_string(o.frames));
    return o;
}

// The files frame `frame` is written to: its shots, the --every picture and, on the
// last frame of the run, --out.
std::vector<std::string> PicturesOf(const Options& options, int frame, bool last) {
    std::vector<std::string> files;
    for (auto [at, end] = options.shots.equal_range(frame); at != end; ++at)
        files.push_back(at->second);
    if (options.every && frame % options.every == 0) {
        char name[4096];
        std::snprintf(name, sizeof name, options.everyPattern.c_str(), frame);
        files.push_back(name);
    }
    if (last && !options.out.empty()) files.push_back(options.out);
    return files;
}

// The benchmark path: a closed loop over the three islands, past the carrier and
// through the fighters' lane, at heights between 30 and 60, looking ahead along the
// way; one lap every 60 seconds. A Catmull-Rom curve through these points:
const M3Vector kPath[] = {
    {100, 40, 0},    {420, 45, -40},  {560, 40, 60},  {620, 35, 200},   {820, 50, 420},
    {1000, 55, 500}, {1160, 45, 380}, {1160, 40, 0},  {1050, 30, -450}, {880, 40, -560},
    {700, 45, -300}, {520, 55, 0},    {300, 45, 200}, {60, 35, 260},    {-120, 40, 120},
};
constexpr int kPathPoints = int(sizeof kPath / sizeof *kPath);

M3Vector PathPoint(double t) { // t in laps
    const double u = (t - std::floor(t)) * kPathPoints;
    const int i = int(u);
    const float f = float(u - i);
    auto p = [](int k) { return kPath[((k % kPathPoints) + kPathPoints) % kPathPoints]; };
    const M3Vector a = p(i - 1), b = p(i), c = p(i + 1), d = p(i + 2);
    const float f2 = f * f, f3 = f2 * f;
    return (b * 2.0f + (c - a) * f + (a * 2.0f - b * 5.0f + c * 4.0f - d) * f2 +
            (b * 3.0f - a - c * 3.0f + d) * f3) *
           0.5f;
}

void PlaceOnPath(GLCamera& camera, double seconds) {
    const double lap = 60.0;
    const M3Vector p = PathPoint(seconds / lap);
    M3Vector ahead = PathPoint((seconds + 1.0) / lap) - p;
    ahead.y -= 0.08f * std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z); // a little downwards
    const float length = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y + ahead.z * ahead.z);
    const M3Vector z = ahead * (1.0f / length);
    M3Vector x(z.z, 0.0f, -z.x); // (0, 1, 0) × z
    x = x * (1.0f / std::sqrt(x.x * x.x + x.z * x.z));
    const M3Vector y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
    camera.SetXAxis(x);
    camera.SetYAxis(y);
    camera.SetZAxis(z);
    camera.SetPosition(p);
}

void LookAt(GLCamera& camera, const M3Vector& target) {
    M3Vector z = target - camera.GetPosition();
    const float length = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
    if (length <= 0) return;
    z = z * (1.0f / length);
    M3Vector x(z.z, 0.0f, -z.x);
    const float side = std::sqrt(x.x * x.x + x.z * x.z);
    x = side > 1e-6f ? x * (1.0f / side) : M3Vector(1, 0, 0);
    const M3Vector y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
    camera.SetXAxis(x);
    camera.SetYAxis(y);
    camera.SetZAxis(z);
}

bool WriteFrame(const std::string& path, int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    DRPngWriter::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.channels = 3;
    picture.pixels = pixels.data();
    picture.bottomUp = true; // OpenGL's rows run bottom up
    return DRPngWriter::WriteFile(path, picture);
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The process's resident size now, from /proc; 0 where that cannot be read.
long ResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

void PrintResident(int frame) {
    std::printf("resident after frame %d: %.1f MB", frame, ResidentKiB() / 1024.0);
    const long heap = HeapInUseKiB();
    if (heap >= 0) std::printf(", heap in use %.1f MB", heap / 1024.0);
    std::printf("\n");
}

// The application with the overlays under the tool's control.
class CaptureApp : public Brakewater {
  public:
    bool overlay = false;
    bool HasOverlay() override { return overlay && Brakewater::HasOverlay(); }
};

} // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) {
        std::fprintf(stderr, "capture: cannot change to %s\n", options.dir.c_str());
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0); // one set already may put the run on a display
    if (options.nullDriver) setenv("GALLIUM_NOOP", "1", 1);

    // Nothing is heard: the loopback output is never mixed.
    OpenALSoundDevice silence(OpenALSoundDevice::Output::Manual);
    SetSoundDevice(&silence);

    std::unique_ptr<CaptureApp> app;
    try {
        app = std::make_unique<CaptureApp>();
    } catch (const Exception& e) {
        std::fprintf(stderr, "capture: no sound output: %s\n", e.message);
        return 1;
    }
    app->overlay = options.overlay;
    app->width = app->modeWidth = options.width;
    app->height = app->modeHeight = options.height;
    app->colorBits = 32;
    app->depthBits = 24;
    app->stencilBits = 8;
    if (!app->Create()) {
        std::fprintf(stderr, "capture: the window could not be made\n");
        app->Destroy();
        return 1;
    }
    app->active = true;
    app->mouseCaptured = false; // the tool feeds the mouse motion itself
    std::unique_ptr<GLFrameProfile> profile;
    if (options.profile) {
        profile = std::make_unique<GLFrameProfile>();
        GLCallCounter::CountExtensionCalls();
    }

    if (options.seed >= 0) std::srand(unsigned(options.seed));
    // Enter the scene as the scene manager would, timing its Load.
    GLSceneManager& scenes = app->sceneManager;
    double loadSeconds = 0;
    bool loaded = true;
    if (scenes.current != options.scene) {
        scenes.scenes[scenes.current]->Unload(app.get());
        scenes.current = options.scene;
        const double start = WallSeconds();
        loaded = scenes.scenes[options.scene]->Load(app.get());
        loadSeconds = WallSeconds() - start;
    }
    if (!loaded) std::fprintf(stderr, "capture: the scene did not load completely\n");
    if (options.helpMode >= 0) app->helpMode = options.helpMode;
    if (options.pad) {
        // SDL's virtual pad, mapped like any common pad. Headless the window never has
        // the focus, without which SDL would hold back the pad's input.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0) < 0) {
            std::fprintf(stderr, "capture: no virtual pad: %s\n", SDL_GetError());
            app->Destroy();
            return 1;
        }
    }
    GLCamera& camera = *app->camera;
    if (options.hasCamera) camera.SetPosition(options.camera);
    if (options.hasLook) LookAt(camera, options.look);

    if (!options.consoleLines.empty() && console) {
        // The tool lives in bin/, away from the run folder's include/ that the console's
        // compiler looks for beside the program.
        if (access("include/default.inc", R_OK) == 0) {
            char here[4096];
            if (getcwd(here, sizeof here)) ScSetIncludeDirectory(std::string(here) + "/include");
        }
        consoleEcho = [](const char* text) { std::fputs(text, stderr); };
        for (const std::string& line : options.consoleLines)
            console->Execute(("> " + line).c_str());
    }

    auto* intro = dynamic_cast<IntroScene*>(scenes.scenes[scenes.current]);
    int phase = intro ? intro->phase : -1;
    if (options.timedemo && intro) std::printf("step %d begins at %8.2f s\n", phase, 0.0);

    const int64_t ticksPerFrame = int64_t(std::llround(options.dt / secondsPerTick));
    // The time demo's samples, held only when asked for and in room taken at the start:
    // a soak reads the memory of the frames, not of their count.
    std::vector<double> wall, cpu, process;
    if (options.timedemo)
        for (std::vector<double>* samples : {&wall, &cpu, &process})
            samples->reserve(size_t(options.frames));
    int frame = 0;
    bool ok = true, last = false;
    double wallStart = 0, cpuStart = 0, processStart = 0;
    CaptureFrame hook;
    hook.sceneUpdated = [&] {
        if (options.path) PlaceOnPath(camera, totalTime);
        // Every frame: a scene entered on the way loads a sea of its own.
        if (options.noReflection && app->world && app->world->water) app->world->water->reflective = false;
        GLFrameProfile::Mark(GLFrameProfile::Update);
    };
    hook.frameDrawn = [&] {
        GLFrameProfile::Mark(GLFrameProfile::Update);
        glFinish();
        if (options.timedemo) {
            wall.push_back(WallSeconds() - wallStart);
            cpu.push_back(ThreadSeconds() - cpuStart);
            process.push_back(ProcessSeconds() - processStart);
        }

        last = frame == options.frames;
        if (intro && intro->phase != phase) {
            phase = intro->phase;
            if (options.timedemo) std::printf("step %d begins at %8.2f s\n", phase, totalTime);
            if (options.untilPhase >= 0 && phase >= options.untilPhase) last = true;
        }
        if (profile) profile->Skip();
        for (const std::string& file : PicturesOf(options, frame, last))
            if (!WriteFrame(file, options.width, options.height)) {
                std::fprintf(stderr, "capture: cannot write %s\n", file.c_str());
                ok = false;
            }
    };
    while (frame < options.frames) {
        ++frame;
        // A key is held when any of its ranges holds this frame.
        for (const Hold& hold : options.holds)
            app->keys[hold.key] = false;
        for (const Hold& hold : options.holds)
            if (frame >= hold.from && frame <= hold.to) app->keys[hold.key] = true;
        app->mouseDX += options.mouseDX;
        app->mouseDY += options.mouseDY;

        if (profile && frame >= options.profileFrom) {
            profile->Attach();
            profile->BeginFrame();
        }
        wallStart = WallSeconds(), cpuStart = ThreadSeconds(), processStart = ProcessSeconds();
        // The program's own frame, in fixed steps from the clock's last reading (which
        // a scene switch moves to the end of the new scene's load).
        app->RunFrame(FrameClockReading() + ticksPerFrame, &hook);
        if (profile && frame >= options.profileFrom) {
            GLFrameProfile::Mark(GLFrameProfile::Swap);
            profile->EndFrame();
            profile->Detach(); // scene changes and the teardown are not profiled
        }
        if (options.resident && frame % options.resident == 0) PrintResident(frame);
        if (last) break;
    }
    for (auto at = options.shots.upper_bound(frame); at != options.shots.end(); ++at) {
        std::fprintf(stderr, "capture: %s not written: the run stopped at frame %d, before frame %d\n",
                     at->second.c_str(), frame, at->first);
        ok = false;
    }

    if (options.timedemo) {
        double wallSum = 0, cpuSum = 0;
        for (size_t i = 0; i < wall.size(); ++i) {
            wallSum += wall[i];
            cpuSum += cpu[i];
        }
        const double median = Median(wall);
        std::printf("frames              %d at %dx%d, %.4f s each (%.1f s simulated)\n", frame, options.width,
                    options.height, options.dt, totalTime);
        std::printf("frames per second   %.1f median, %.1f mean\n", median > 0 ? 1.0 / median : 0.0,
                    wallSum > 0 ? wall.size() / wallSum : 0.0);
        if (wall.size() >= 10) {
            // Where along the run the time goes: a slow stretch hides in the median.
            std::printf("fps by tenth       ");
            for (size_t t = 0; t < 10; ++t) {
                const size_t from = wall.size() * t / 10, to = wall.size() * (t + 1) / 10;
                const double m =
                    Median(std::vector<double>(wall.begin() + long(from), wall.begin() + long(to)));
                std::printf(" %.1f", m > 0 ? 1.0 / m : 0.0);
            }
            std::printf("\n");
        }
        std::printf("cpu per frame       %.2f ms median (main thread%s)\n", 1000.0 * Median(cpu),
                    options.nullDriver ? ", drawing dropped by the driver" : "");
        std::printf("cpu share of frame  %.1f %%\n", wallSum > 0 ? 100.0 * cpuSum / wallSum : 0.0);
        std::printf("process cpu/frame   %.2f ms median (every thread, the driver's included)\n",
                    1000.0 * Median(process));
        std::printf("load                %.3f s\n", loadSeconds);
        if (options.nullDriver)
            std::printf("peak memory         not measured: the null driver never frees what it is sent\n");
        else
            std::printf("peak memory         %.1f MB\n", PeakResidentKiB() / 1024.0);
    }
    if (profile) profile->Print(stdout);

    app->Destroy();
    app.reset();
    SetSoundDevice(nullptr);
    return ok && loaded ? 0 : 1;
}
