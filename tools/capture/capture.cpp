// capture — plays a scene of the demo headless and writes screenshots; with --timedemo
// it doubles as the demo's benchmark. It builds the real application object on SDL's
// offscreen video driver with a silent sound output, enters the chosen scene, runs
// frames with a fixed frame time and reads the pictures back. Needs the whole program
// (bw_demo), whose PNG writer saves the pictures.
#include "data/DRPngWriter.h"
#include "data/Exception.h"
#include "demo/Brakewater.h"
#include "platform/FrameClock.h"
#include "platform/Timer.h"
#include "platform/VirtualKeys.h"
#include "render/GLCamera.h"
#include "scenes/IntroScene.h"
#include "script/GLConsole.h"
#include "sound/OpenALSoundDevice.h"
#include "sound/SoundSystem.h"

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kUsage =
    "usage: capture [options]\n"
    "Plays a scene of the demo headless (SDL offscreen driver, silent sound) with a fixed\n"
    "frame time and writes PNG screenshots. Runs in the folder that holds \"Brakewater!.dat\".\n"
    "\n"
    "  --dir DIR              change to DIR first (default: the current folder)\n"
    "  --scene N              0 splash, 1 intro, 2 fly-through (default 2)\n"
    "  --size WxH             frame size in pixels (default 800x600)\n"
    "  --frames N             frames to run after loading (default 1)\n"
    "  --dt SECONDS           fixed frame time (default 0.0166667, 60 frames a second)\n"
    "  --camera X,Y,Z         place the camera there after loading\n"
    "  --look X,Y,Z           turn the camera towards that point (up stays up)\n"
    "  --hold KEY[:FROM:TO]   hold up, down, left, right or a digit during frames FROM..TO\n"
    "                         (1-based, inclusive; default every frame); repeatable\n"
    "  --mouse DX,DY          mouse motion in pixels before every frame\n"
    "  --shot N:FILE          write frame N (1-based) to FILE; repeatable\n"
    "  --out FILE             write the last frame to FILE\n"
    "  --every K:PATTERN      write every K-th frame to PATTERN (a printf pattern, e.g. f%04d.png)\n"
    "  --overlay              draw the overlays (help lines, frame rate) as the game does\n"
    "  --path                 fly the benchmark path over the islands (sets the camera every frame)\n"
    "  --timedemo             print when each intro step begins (simulated time), the frames per\n"
    "                         second, the CPU time per frame, the load time and the peak memory\n"
    "  --null-driver          let the OpenGL driver drop all drawing (GALLIUM_NOOP), so that the\n"
    "                         CPU time per frame is the engine's own; that driver never frees what\n"
    "                         it is sent, so no peak memory is reported\n"
    "  --resident K           print the resident memory after every K-th frame\n"
    "  --until-phase P        (intro) stop once step P has begun, or after --frames frames\n"
    "  --help                 this text\n"
    "\n"
    "Exit status: 0 on success, 1 when the scene could not be entered or a file not written,\n"
    "2 for a wrong command line.\n";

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
    std::map<int, std::string> shots;
    std::string out;
    int every = 0;
    std::string everyPattern;
    bool overlay = false;
    bool path = false;
    bool timedemo = false;
    bool nullDriver = false;
    int resident = 0;
    int untilPhase = -1;
};

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "capture: %s\n%s", text.c_str(), "Try capture --help.\n");
    std::exit(2);
}

bool ParseVector(const char* text, M3Vector& v) {
    return std::sscanf(text, "%f,%f,%f", &v.x, &v.y, &v.z) == 3;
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
            o.scene = std::atoi(value());
            if (o.scene < 0 || o.scene > 2) Fail("the scene is 0, 1 or 2");
        } else if (arg == "--size") {
            if (std::sscanf(value(), "%dx%d", &o.width, &o.height) != 2 || o.width < 16 || o.height < 16 ||
                o.width > 8192 || o.height > 8192)
                Fail("the size is WxH, each 16 to 8192");
        } else if (arg == "--frames") {
            o.frames = std::atoi(value());
            if (o.frames < 1) Fail("at least one frame");
        } else if (arg == "--dt") {
            o.dt = std::atof(value());
            if (!(o.dt > 0 && o.dt <= 10)) Fail("the frame time lies above 0 and at most 10 seconds");
        } else if (arg == "--camera") {
            if (!ParseVector(value(), o.camera)) Fail("the camera is X,Y,Z");
            o.hasCamera = true;
        } else if (arg == "--look") {
            if (!ParseVector(value(), o.look)) Fail("the point to look at is X,Y,Z");
            o.hasLook = true;
        } else if (arg == "--hold") {
            const std::string spec = value();
            Hold hold;
            const size_t colon = spec.find(':');
            hold.key = KeyCode(spec.substr(0, colon));
            if (!hold.key) Fail("unknown key in --hold " + spec);
            if (colon != std::string::npos &&
                std::sscanf(spec.c_str() + colon + 1, "%d:%d", &hold.from, &hold.to) != 2)
                Fail("--hold KEY:FROM:TO");
            o.holds.push_back(hold);
        } else if (arg == "--mouse") {
            if (std::sscanf(value(), "%d,%d", &o.mouseDX, &o.mouseDY) != 2) Fail("the mouse motion is DX,DY");
        } else if (arg == "--shot") {
            const std::string spec = value();
            const size_t colon = spec.find(':');
            const int frame = std::atoi(spec.substr(0, colon).c_str());
            if (colon == std::string::npos || frame < 1 || colon + 1 == spec.size()) Fail("--shot N:FILE");
            o.shots[frame] = spec.substr(colon + 1);
        } else if (arg == "--out") {
            o.out = value();
        } else if (arg == "--every") {
            const std::string spec = value();
            const size_t colon = spec.find(':');
            o.every = std::atoi(spec.substr(0, colon).c_str());
            if (colon == std::string::npos || o.every < 1) Fail("--every K:PATTERN");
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
        } else if (arg == "--path") {
            o.path = true;
        } else if (arg == "--timedemo") {
            o.timedemo = true;
        } else if (arg == "--null-driver") {
            o.nullDriver = true;
        } else if (arg == "--resident") {
            o.resident = std::atoi(value());
            if (o.resident < 1) Fail("--resident K needs K of at least 1");
        } else if (arg == "--until-phase") {
            o.untilPhase = std::atoi(value());
        } else {
            Fail("unknown option " + arg);
        }
    }
    return o;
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
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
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
    GLCamera& camera = *app->camera;
    if (options.hasCamera) camera.SetPosition(options.camera);
    if (options.hasLook) LookAt(camera, options.look);

    auto* intro = dynamic_cast<IntroScene*>(scenes.scenes[scenes.current]);
    int phase = intro ? intro->phase : -1;
    if (options.timedemo && intro) std::printf("step %d begins at %8.2f s\n", phase, 0.0);

    const int64_t ticksPerFrame = int64_t(std::llround(options.dt / secondsPerTick));
    int64_t counter = ReadPerformanceCounter();
    std::vector<double> wall, cpu, process;
    int frame = 0;
    bool ok = true;
    while (frame < options.frames) {
        ++frame;
        for (const Hold& hold : options.holds)
            app->keys[hold.key] = frame >= hold.from && frame <= hold.to;
        app->mouseDX += options.mouseDX;
        app->mouseDY += options.mouseDY;

        const double wallStart = WallSeconds(), cpuStart = ThreadSeconds(), processStart = ProcessSeconds();
        counter += ticksPerFrame;
        AdvanceFrameClock(counter);
        if (console && !console->suspended) console->Step(frameTime);
        app->DrawScene();
        if (options.path) PlaceOnPath(camera, totalTime);
        app->Render();
        UpdateSound3D();
        glFinish();
        wall.push_back(WallSeconds() - wallStart);
        cpu.push_back(ThreadSeconds() - cpuStart);
        process.push_back(ProcessSeconds() - processStart);

        std::string file;
        if (auto shot = options.shots.find(frame); shot != options.shots.end()) file = shot->second;
        if (options.every && frame % options.every == 0) {
            char name[4096];
            std::snprintf(name, sizeof name, options.everyPattern.c_str(), frame);
            file = name;
        }
        if (frame == options.frames && !options.out.empty()) file = options.out;
        if (!file.empty() && !WriteFrame(file, options.width, options.height)) {
            std::fprintf(stderr, "capture: cannot write %s\n", file.c_str());
            ok = false;
        }
        SwapGLWindow(app->hdc);
        if (options.resident && frame % options.resident == 0)
            std::printf("resident after frame %d: %.1f MB\n", frame, ResidentKiB() / 1024.0);

        if (intro && intro->phase != phase) {
            phase = intro->phase;
            if (options.timedemo) std::printf("step %d begins at %8.2f s\n", phase, totalTime);
            if (options.untilPhase >= 0 && phase >= options.untilPhase) break;
        }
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

    app->Destroy();
    app.reset();
    SetSoundDevice(nullptr);
    return ok && loaded ? 0 : 1;
}
