// GLSceneManager.cpp — scene registration and the per-frame switch.
#include "app/GLSceneManager.h"

#include "platform/FrameClock.h"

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
    if (next == current) return;
    Enter(next);
}

bool GLSceneManager::Request(int index) {
    if (index < 0 || index >= scenes.count) return false;
    requested = index == current ? -1 : index;
    return true;
}

void GLSceneManager::Enter(int index) {
    scenes[current]->Unload(app);
    current = index;
    requested = -1;
    enteredAt = totalTime;
    scenes[index]->Load(app); // a failed load still switches; the scene runs with what it has
}
