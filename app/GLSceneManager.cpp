// GLSceneManager.cpp — scene registration and the per-frame switch.
#include "app/GLSceneManager.h"

#include "app/GLApp.h"
#include "platform/FrameClock.h"
#include "platform/Timer.h"

namespace {
// Motion that arrived while no scene read it must not turn a later scene's camera.
void DropMouseMotion(GLApp* app) {
    if (app) app->mouseDX = app->mouseDY = 0;
}
} // namespace

GLSceneManager::GLSceneManager(GLApp* owner) : app(owner), scenes(8) {
    scenes.Add(new GLScene);
}

int GLSceneManager::AddScenes(GLScene* const* list) {
    for (; list && *list; ++list)
        scenes.Add(*list);
    return scenes.count;
}

void GLSceneManager::DrawScene() {
    // A requested switch stands for the scene's own answer, as a key that switches
    // scenes makes Update return at once without moving anything.
    const int next = requested >= 0 ? requested : scenes[current]->Update(app);
    requested = -1;
    DropMouseMotion(app); // what the scene did not take this frame
    if (next == current) return;
    scenes[current]->Unload(app);
    Enter(next);
}

bool GLSceneManager::Request(int index) {
    if (index < 0 || index >= scenes.count) return false;
    requested = index == current ? -1 : index;
    return true;
}

void GLSceneManager::Enter(int index) {
    current = index;
    requested = -1;
    enteredAt = totalTime;
    DropMouseMotion(app);
    scenes[index]->Load(app); // a failed load still switches; the scene runs with what it has
    // Otherwise the next frame would move everything by the whole loading time.
    RestartFrameClock(ReadPerformanceCounter());
}
