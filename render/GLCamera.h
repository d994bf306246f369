// GLCamera.h — the view: the camera frame (eye, Z forward, Y up), the projection
// parameters, the frustum planes for culling, and what the world leaves in it during
// a frame (reflection flag, main light, horizontal heading, last listener position).
// Needs OpenGL and GLU; ApplyView also places the sound listener.
#pragma once

#include "foundation/M3Reference.h"
#include "foundation/M3Vector.h"
#include "render/GLFrustum.h"

class GLCamera : public M3Reference, public GLFrustum {
  public:
    M3Vector heading;      // viewing direction on the horizontal plane, unit length
    float fov = 60.0f;     // vertical field of view in degrees
    bool mirrored = false; // the world is culling and drawing the reflection
    // The reflection is seen through the sea, which scales it by the sea's colour and
    // breaks it up with its texture: there a drawer's simplifications may move its
    // picture this many times as far as above the water.
    static constexpr float kMirroredLeeway = 4.0f;
    // What the world asks an object to draw (GLObject::StandsAboveWater): all of it, or
    // only what stands wholly above the water plane and later the rest.
    enum class WaterPart { Whole, AboveWater, Rest };
    WaterPart waterPart = WaterPart::Whole;
    bool lightDirectional = false;
    M3Vector lightVector;      // main light: direction when directional, else position
    M3Vector listenerPosition; // listener position last handed over, z negated
    // Depth beyond which the world's fog leaves nothing but its own colour (to within
    // half a step of eight-bit colour); 0 while there is no fog.
    float fogDepth = 0.0f;
    // Pixels one unit spans on the screen at depth 1 (at any depth in a parallel
    // projection), along the axis where it spans more; 0 until read for a frame.
    float pixelScale = 0.0f;
    bool parallel = false;

    // Projection from the given parameters; keeps fov, near and far (not the aspect)
    // so that a resize can rebuild it. Leaves an identity modelview.
    void SetPerspective(float fov, float aspect, float near, float far);
    // Projection of the square −1 … 1 for flat drawing; the fields stay as they are.
    void SetOrtho2D();
    // The view's orientation without its position, for backgrounds.
    void ApplyViewRotation();
    // The full view for this frame: modelview, frustum planes, heading, sound listener.
    void ApplyView();
    // The sphere lies wholly beyond fogDepth, measured from the eye along the view (the
    // depth fixed-function fog is computed from), so drawing it would change no pixel.
    bool HiddenByFog(float x, float y, float z, float radius) const;
    // Sets fogDepth from OpenGL's fog state.
    void ReadFogDepth();
    // Pixels one unit spans on the screen at depth 1 (at any depth in a parallel
    // projection) under OpenGL's current projection and viewport: up the screen, and
    // along the axis where it spans more.
    struct PixelSpan {
        float vertical = 0.0f;
        float larger = 0.0f;
        bool parallel = false;
    };
    static PixelSpan CurrentPixelSpan();
    // Sets pixelScale and parallel from OpenGL's projection and viewport.
    void ReadPixelScale();
};
