// world_frame_bench.cpp — frames per second of the fly-through's world at 800 × 600:
// sky, sun with flares, the reflective sea with its mirrored pass, three islands with
// 128 trees each, two fires and two smokes, drawn from a few places along a flight.
// Frames end with glFinish, so a frame's time includes the driver's rasterising.
// Needs an OpenGL context (SDL's offscreen driver when headless) and the archive
// "Brakewater!.dat" in the working folder or in BW_RUN_DIR.
#include "data/DRZipFile.h"
#include "platform/FrameClock.h"
#include "render/GLAnimatedTexture.h"
#include "render/GLCamera.h"
#include "render/GLEmitter.h"
#include "render/GLHeightField.h"
#include "render/GLMirroredSkybox.h"
#include "render/GLRenderer.h"
#include "render/GLSunLight.h"
#include "render/GLTrees.h"
#include "render/GLWorld.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct Flight {
    GLCamera* camera = nullptr;
    GLWorld* world = nullptr;
    GLEmitter* emitters[4] = {};
    std::string error;
};

GLTexture* Texture(DRZipFile& archive, const char* name, bool repeat = false) {
    std::unique_ptr<DRImage> picture(archive.LoadImage(name));
    if (!picture) throw Exception(name);
    return new GLTexture(picture.get(), repeat);
}

GLEmitter* Emitter(bool fire, GLTexture* texture, bool alpha) {
    auto* emitter = fire ? new GLEmitter(10, 1, 15, true) : new GLEmitter(20, 4, 30, true);
    emitter->SetTexture(texture);
    emitter->alphaBlended = alpha;
    emitter->spread = 0.5f;
    if (fire) {
        emitter->baseVelocity = M3Vector(-3, 2, 0);
        emitter->birthColour = GLColor(1, 1, 0, 1);
        emitter->colourChange = GLColor(0, -1, 0, -1);
        emitter->birthSize = 2;
        emitter->sizeGrowth = -1.5f;
    } else {
        emitter->baseVelocity = M3Vector(-4, 1, 0);
        emitter->birthColour = GLColor(0, 0, 0, 1);
        emitter->colourChange = GLColor(0, 0, 0, -0.25f);
        emitter->birthSize = 0.25f;
        emitter->sizeGrowth = 0.4375f;
        emitter->jerk = M3Vector(0, -1, 0);
    }
    emitter->active = true;
    return emitter;
}

// The fly-through's world, built the way the scene builds it.
void Build(Flight& flight, DRZipFile& archive) {
    GLWorld& world = *flight.world;
    GLTexture* faces[5];
    const char* names[5] = {"SkyboxTop.jpg", "SkyboxLeft.jpg", "SkyboxFront.jpg", "SkyboxRight.jpg",
                            "SkyboxBack.jpg"};
    for (int i = 0; i < 5; ++i)
        faces[i] = Texture(archive, names[i]);
    auto* sky = new GLMirroredSkybox(faces, GL_ONE, GL_ONE);
    sky->frame.TurnY(3.14159f);
    world.SetBackground(sky);

    auto* sun = new GLSunLight(Texture(archive, "light.jpg"), 0.25f, M3Vector(0, 0.413793f, -0.910345f),
                               Texture(archive, "lensflares.png"), 7, 0.2f);
    sun->active = true;
    sun->colour = GLColor(1, 1, 0.5f, 1);
    world.SetSun(sun);

    DRImage* water[16];
    for (int i = 0; i < 16; ++i) {
        const std::string name = (i < 10 ? "water0" : "water1") + std::to_string(i % 10) + ".jpg";
        water[i] = archive.LoadImage(name.c_str());
        if (!water[i]) throw Exception("water");
    }
    auto* seaMaterial = new GLMaterial;
    seaMaterial->ambient = GLColor(0.7f, 0.7f, 0.7f, 1);
    seaMaterial->diffuse = GLColor(0, 0.5f, 0.9f, 1);
    seaMaterial->texture = Held<GLTexture>(new GLAnimatedTexture(16, water, 1.5f, true));
    for (DRImage* picture : water)
        delete picture;
    auto* sea = new GLFlatTerrain(seaMaterial, 3000, 200);
    sea->reflective = sea->visible = true;
    world.SetWater(sea);

    std::unique_ptr<DRImage> flame(archive.LoadImage("fire.png")), puff(archive.LoadImage("smoke.png"));
    if (!flame || !puff) throw Exception("fire or smoke");
    flame->GreyToAlpha();
    puff->ExpandGrey();
    GLTexture* fireTexture = new GLTexture(flame.get(), false);
    GLTexture* smokeTexture = new GLTexture(puff.get(), false);
    const M3Vector places[2] = {M3Vector(-514, 20, 320), M3Vector(-304, 15, 300)};
    for (int i = 0; i < 2; ++i) {
        flight.emitters[2 * i] = Emitter(true, fireTexture, flame->hasAlpha);
        flight.emitters[2 * i + 1] = Emitter(false, smokeTexture, puff->hasAlpha);
        for (int k = 0; k < 2; ++k) {
            flight.emitters[2 * i + k]->SetPosition(places[i]);
            world.AddObject(flight.emitters[2 * i + k]);
        }
    }

    GLTexture* detail = Texture(archive, "detail.jpg", true);
    const struct {
        const char *colour, *heights, *trees;
        float height, x, z, treeLine;
    } islands[3] = {{"terrain1.jpg", "terrain1.png", "trees1.png", 32, 500, 0, 26},
                    {"terrain2.jpg", "terrain2.png", "trees2.png", 32, 1000, 500, 24},
                    {"terrain3.jpg", "terrain3.png", "trees3.png", 12, 1000, -500, 4}};
    for (const auto& row : islands) {
        auto* ground = new GLMaterial;
        ground->diffuse = GLColor(1, 1, 1, 1);
        ground->texture = Held<GLTexture>(Texture(archive, row.colour));
        ground->secondTexture = Held<GLTexture>(detail);
        auto* island = new GLHeightField(archive.LoadImage(row.heights), ground, 256, 256, row.height, 4, 8);
        island->SetPosition(M3Vector(row.x, -4, row.z));
        island->active = true;
        world.AddObject(island);
        auto* leaves = new GLMaterial;
        leaves->ambient = leaves->diffuse = GLColor(1, 1, 1, 1);
        leaves->texture = Held<GLTexture>(Texture(archive, row.trees));
        auto* trees = new GLTrees(128, 2, leaves, 2, 0.1f);
        trees->Plant(*island, 128, row.treeLine);
        trees->transparent = true;
        trees->SetPosition(M3Vector(row.x, 2.5f, row.z));
        trees->active = true;
        world.AddObject(trees);
    }
    world.SetFog(1000, GLColor(0.4f, 0.4f, 1, 1));
    world.ambient = GLColor(0.5f, 0.5f, 0.5f, 1);
}

Flight& TheFlight() {
    static Flight flight;
    static bool made = false;
    if (made) return flight;
    made = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        flight.error = SDL_GetError();
        return flight;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        flight.error = "no OpenGL context";
        return flight;
    }
    GLRenderer::LoadExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    GLRenderer::SetDefaultState();
    glViewport(0, 0, kWidth, kHeight);
    flight.camera = new GLCamera;
    flight.camera->SetPerspective(60, float(kWidth) / kHeight, 0.5f, 3000);
    flight.world = new GLWorld;
    const char* runDir = std::getenv("BW_RUN_DIR");
    const std::string path = std::string(runDir ? runDir : ".") + "/Brakewater!.dat";
    try {
        DRZipFile archive(path.c_str());
        std::srand(2002);
        Build(flight, archive);
    } catch (const Exception& e) {
        flight.error = std::string("cannot build the world from ") + path + ": " + e.message;
    }
    return flight;
}

// The camera at `eye` looking at `target`.
void Look(GLCamera& camera, M3Vector eye, M3Vector target) {
    M3Vector forward = target - eye;
    forward.Normalize();
    M3Vector left = M3Vector::Cross(M3Vector(0, 1, 0), forward);
    left.Normalize();
    camera.SetXAxis(left);
    camera.SetYAxis(M3Vector::Cross(forward, left));
    camera.SetZAxis(forward);
    camera.SetPosition(eye);
}

// Frames from one place: the clock advancing at 60 frames a second, the fleet's fire
// and smoke moving along +x.
void BM_WorldFrame(benchmark::State& state) {
    Flight& flight = TheFlight();
    if (!flight.error.empty()) {
        state.SkipWithError(flight.error.c_str());
        return;
    }
    static const M3Vector views[][2] = {
        {{0, 10, 0}, {500, 0, 0}},           // the start, looking at the first island
        {{380, 30, -60}, {500, 20, 0}},      // low over the first island's forest
        {{-330, 20, 280}, {-304, 15, 300}},  // beside the burning planes
        {{700, 120, -300}, {1000, 0, -500}}, // high, towards the third island
        {{400, 20, 300}, {400, 150, -800}},  // the sun ahead, with its flares
    };
    const auto& view = views[state.range(0)];
    Look(*flight.camera, view[0], view[1]);
    for (auto _ : state) {
        totalTime += 1.0f / 60;
        for (GLEmitter* emitter : flight.emitters)
            emitter->Move(M3Vector(50.0f / 60, 0, 0));
        glClear(GL_DEPTH_BUFFER_BIT);
        flight.world->Draw(flight.camera);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// CPU time is the whole process's (the driver's rasteriser threads included): on a
// shared machine it says more than the wall clock.
BENCHMARK(BM_WorldFrame)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace
