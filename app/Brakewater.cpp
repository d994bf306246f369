// Brakewater.cpp — the demo application's scenes and title.
#include "app/Brakewater.h"

#include "app/BasicScene.h"

#include <GL/gl.h>

namespace {
// Clears the colour buffer each frame; stays the current scene.
class PlaceholderScene : public BasicScene {
  public:
    int Update(GLApp*) override {
        glClearColor(0.02f, 0.05f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return 0;
    }
    const char* GetHelpLine(int) override { return nullptr; }
};
} // namespace

const char* Brakewater::GetHelpLine(int index) {
    auto* scene = dynamic_cast<BasicScene*>(sceneManager.scenes[sceneManager.current]);
    return scene ? scene->GetHelpLine(index) : nullptr;
}

const char* Brakewater::GetTitle() {
    return "Brakewater";
}

bool Brakewater::InitScene() {
    sceneManager.scenes[sceneManager.current]->Unload(this);
    sceneManager.scenes.Clear();
    GLScene* const list[] = {new PlaceholderScene, nullptr};
    sceneManager.AddScenes(list);
    sceneManager.current = 0;
    sceneManager.scenes[0]->Load(this);
    return true;
}

void Brakewater::ExitScene() {
    sceneManager.scenes[sceneManager.current]->Unload(this);
}
