// Brakewater.cpp — the demo application's font, scenes and title. Needs the data
// archive, the textured font and the scenes.
#include "demo/Brakewater.h"

#include "app/SplashScene.h"
#include "data/DRZipFile.h"
#include "demo/DemoNatives.h"
#include "platform/MessageBox.h"
#include "render/GLTexturedFont.h"
#include "scenes/GameScene.h"
#include "scenes/IntroScene.h"

namespace {
// The overlay font: the character grid of "font.png" with its own grey as alpha.
// Null when the archive has no such picture; throws when there is no archive.
GLFont* LoadOverlayFont() {
    DRZipFile archive(kDataArchive);
    DRImage* picture = archive.LoadImage("font.png");
    if (!picture) return nullptr;
    picture->SetAlpha(picture);
    GLTexture* texture = new GLTexture(picture, false);
    GLFont* font = new GLTexturedFont(16, 16, 10, texture);
    delete picture;
    return font;
}
} // namespace

Brakewater::Brakewater() {
    AttachDemoNatives(this);
}

Brakewater::~Brakewater() {
    DetachDemoNatives(this);
}

const char* Brakewater::GetHelpLine(int index) {
    auto* scene = dynamic_cast<BasicScene*>(sceneManager.scenes[sceneManager.current]);
    return scene ? scene->GetHelpLine(index) : nullptr;
}

const char* Brakewater::GetTitle() {
    return "\"Brakewater!\" (Corvane III Demo)";
}

bool Brakewater::InitScene() {
    try {
        if (GLFont* made = LoadOverlayFont()) font.reset(made);
    } catch (const Exception&) {
        ShowMessageBox("Error Loading DAT File", "ERROR", MessageBoxIcon::Error);
    }

    sceneManager.scenes[sceneManager.current]->Unload(this);
    sceneManager.scenes.Clear();
    GLScene* const list[] = {new SplashScene, new IntroScene, new GameScene, nullptr};
    sceneManager.AddScenes(list);
    sceneManager.Enter(0);
    return true;
}

void Brakewater::ExitScene() {
    sceneManager.scenes[sceneManager.current]->Unload(this);
}
