// GLWin.h — the window of the application object: the window and its OpenGL context,
// the window procedure that turns keys and mouse motion into state scenes read, the
// overlay switches, the main loop with the full-screen switch, and F12's screenshot
// with its notice line. Derives from the renderer; GLApp adds the scene manager. Needs
// the platform layer and the console.
#pragma once

#include "app/GLPadReader.h"
#include "platform/Window.h"
#include "render/GLRenderer.h"

#include <cstdint>
#include <memory>
#include <string>

class GLFont;

// The move that re-centring the captured cursor causes is not counted.
extern bool skipMouseMessage;

class GLWin : public GLRenderer {
  public:
    PlatformWindow* hdc = nullptr; // the window as the surface fonts are made for
    PlatformWindow* hwnd = nullptr;
    GLContextHandle hglrc = nullptr;
    const char* hinstance = nullptr; // the video driver the window class was registered with
    bool active = false;
    bool running = true;
    int32_t mouseButtons = 0;
    int32_t mouseDX = 0;
    int32_t mouseDY = 0; // grows when the mouse moves up
    GLPadInput pad;      // the game pads and joysticks, read at the start of each frame
    int32_t centerX = 0;
    int32_t centerY = 0;
    bool mouseCaptured = false;
    bool keys[256] = {};
    bool fullscreen = false;
    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    std::unique_ptr<GLFont> font;
    int32_t helpMode = 1; // 0 nothing, 1 hint line, 2 scene lines, 3 keys and scene lines
    bool showFps = true;
    bool showConsole = false;
    // F12 asks for a picture of the next frame; the notice line that tells where it
    // went is shown until totalTime reaches noticeUntil, but never in a picture.
    bool screenshotWanted = false;
    std::string notice;
    float noticeUntil = 0.0f;
    // A caption a script puts up: one line centred near the top, shown until totalTime
    // reaches captionUntil, in screenshots too (it belongs to the show).
    std::string caption;
    float captionUntil = 0.0f;

    // Starts the sound system; throws Exception when it is unusable.
    GLWin();
    // Shuts the sound system down.
    ~GLWin() override;

    void DrawOverlay() override;
    GLFont* GetFont() override { return font.get(); }
    bool HasOverlay() override {
        return font && (showFps || helpMode != 0 || showConsole || NoticeShown() || CaptionShown());
    }
    virtual const char* GetHelpLine(int index);
    virtual const char* GetTitle();
    virtual bool InitScene() = 0;
    virtual void ExitScene() = 0;
    virtual void DrawScene() = 0;

    // Window, context, GL state and scenes; on failure everything is torn down and
    // one message has been shown.
    bool Create();
    // The teardown; safe to repeat and with nothing created.
    void Destroy();
    void Resize(int width, int height);
    static intptr_t WndProc(PlatformWindow* window, WindowMessage message, WParam wParam, LParam lParam);

    // Handles messages and runs frames until Esc, a quit message or a failed
    // full-screen switch. Returns the exit code: the quit message's code, else 0.
    int MainLoop();
    // One frame: clock, console script step, scene, world and overlays, sound, swap.
    void RunFrame();
    // Writes the frame just drawn (before it is shown) and sets the notice line.
    void SaveScreenshot();
    // The one-line notice at the top left, shown for a few seconds.
    void ShowNotice(const std::string& text);
    bool NoticeShown() const;
    // Shows `text` as the caption for `seconds` from now; an empty text or no time
    // takes the caption down.
    void ShowCaption(const std::string& text, float seconds);
    bool CaptionShown() const;
    // Reads the pads and joysticks into `pad`; buttons that stand for keys post those
    // keys to the window, and a device that came or went shows a notice.
    void ReadPads();

  private:
    GLPadReader padReader;

    void OnKeyDown(int key, bool repeat);
    void CaptureMouse(bool capture);
};
