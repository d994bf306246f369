// GLCamera.h — the view: projection parameters and the camera frame.
// Minimal for now; the world and frustum work completes it.
#pragma once

class GLCamera {
public:
    float fov = 60.0f;
    float near = 0.0f;
    float far = 0.0f;

    void SetPerspective(float fov, float aspect, float near, float far);
};
