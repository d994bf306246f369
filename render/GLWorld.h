// GLWorld.h — everything the scenes hand over for drawing, and the frame pipeline.
// Minimal for now: an empty world that draws nothing.
#pragma once

class GLCamera;

class GLWorld {
public:
    void Draw(GLCamera* camera);
};
