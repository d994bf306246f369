// GLSceneManager.cpp — scene registration and the per-frame switch.
#include "app/GLSceneManager.h"

GLSceneManager::GLSceneManager(GLApp* owner) : app(owner), scenes(8) {
    scenes.Add(new GLScene);
}

int GLSceneManager::AddScenes(GLScene* const* list) {
    for (; list && *list; ++list)
        scenes.Add(*list);
    return scenes.count;
}

void GLSceneManager::DrawScene() {
    const int next = scenes[current]->Update(app);
    if (next == current) return;
    scenes[current]->Unload(app);
    current = next;
    scenes[next]->Load(app); // a failed load still switches; the scene runs with what it has
}
