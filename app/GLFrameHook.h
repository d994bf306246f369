// GLFrameHook.h — what a tool adds to the frame the main loop runs (the capture tool
// places its camera, times the frame and reads pictures), so that a benchmark measures
// the same frame a player sees.
#pragma once

class GLFrameHook {
  public:
    virtual ~GLFrameHook() = default;
    // The scene has moved the world for this frame; nothing is drawn yet.
    virtual void SceneUpdated() {}
    // The frame is drawn and the sound updated; it is not shown yet.
    virtual void FrameDrawn() {}
};
