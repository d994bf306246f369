// GLCallCounter.h — counts, for the frame profile, the OpenGL calls that bind textures,
// change the pipeline's state and read pixels back. The capture tool is linked with
// these calls wrapped (CMakeLists.txt), so every call from the engine passes through
// here; the counts go to the attached GLFrameProfile, if any.
#pragma once

class GLCallCounter {
  public:
    // Also count the texture unit switches made through the extension table; call
    // after the rendering context and its extension table exist.
    static void CountExtensionCalls();
};
