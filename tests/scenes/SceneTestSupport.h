// SceneTestSupport.h — what the scene tests share: an application object on a
// headless OpenGL context with the renderer's state, camera and world; the frame clock
// driven by hand; running in the run folder that holds the generated archive; and
// counting what a scene handed to the world. Needs bw_scenes, GLTestContext and the
// archive in BW_RUN_DIR.
#pragma once

#include "app/GLApp.h"
#include "platform/FrameClock.h"
#include "render/GLCamera.h"
#include "render/GLWorld.h"
#include "support/GLTestContext.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// An application without window or scenes of its own: the tests enter scenes by hand.
class SceneTestApp : public GLApp {
  public:
    SceneTestApp(int width, int height) : context(width, height) {
        this->width = width;
        this->height = height;
        if (context.Valid()) InitGL();
        glViewport(0, 0, width, height);
    }
    ~SceneTestApp() override { KillGL(); }
    bool InitScene() override { return true; }
    void ExitScene() override {}

    GLTestContext context;
};

// One frame of the clock, of the given length.
inline void Tick(float seconds) {
    frameTime = seconds;
    frameRate = 1.0f / seconds;
    totalTime += seconds;
}

// The test runs in the folder that holds "Brakewater!.dat", as the program does.
class InRunFolder {
  public:
    InRunFolder() {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) previous = buffer;
        const char* dir = std::getenv("BW_RUN_DIR");
        entered = dir && chdir(dir) == 0 && access("Brakewater!.dat", R_OK) == 0;
    }
    ~InRunFolder() {
        if (!previous.empty() && chdir(previous.c_str()) != 0) ADD_FAILURE() << "cannot go back";
    }
    bool entered = false;
    std::string previous;
};

struct WorldCounts {
    int opaque, transparent, sounds, backgrounds;
    bool water, sun;
    bool operator==(const WorldCounts&) const = default;
};

inline WorldCounts Count(const GLWorld& world) {
    return {world.opaqueObjects.count, world.transparentObjects.count, world.soundSources.count,
            world.backgrounds.count,   world.water != nullptr,         world.sun != nullptr};
}

inline std::ostream& operator<<(std::ostream& out, const WorldCounts& c) {
    return out << "{opaque " << c.opaque << ", transparent " << c.transparent << ", sounds " << c.sounds
               << ", backgrounds " << c.backgrounds << ", water " << c.water << ", sun " << c.sun << "}";
}
