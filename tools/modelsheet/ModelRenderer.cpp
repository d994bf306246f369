// ModelRenderer: the hidden context, the game's light and placement, framing and read-back;
// see ModelRenderer.h.
#include "tools/modelsheet/ModelRenderer.h"

#include "render/GLCamera.h"
#include "render/GLMesh.h"
#include "render/GLObjects.h"
#include "render/GLRenderer.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct V {
    double x, y, z;
};
V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, double f) {
    return {a.x * f, a.y * f, a.z * f};
}
double Dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V Unit(V a) {
    return a * (1 / std::sqrt(Dot(a, a)));
}

constexpr double kFov = 18.0; // vertical, degrees: a long lens, little distortion

// Where the camera stands relative to the model (world coordinates: the model heads
// along +x with its top along +y, its port side towards −z, where the sun is) and which
// way is up on the picture.
void Direction(ModelRenderer::View view, V& from, V& up) {
    up = {0, 1, 0};
    switch (view) {
    case ModelRenderer::kPortBow:
        from = Unit({0.85, 0.5, -0.75});
        break;
    case ModelRenderer::kPortSide:
        from = Unit({0.0, 0.1, -1.0});
        break;
    case ModelRenderer::kAbove:
        from = Unit({0.0, 1.0, -0.02});
        up = {0, 0, -1}; // nose to the right, port side at the top
        break;
    default:
        from = Unit({-0.8, 0.45, 0.7});
        break;
    }
}

} // namespace

ModelRenderer::ModelRenderer(int width, int height, int supersample)
    : width(width), height(height), supersample(supersample) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("models", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width * supersample,
                              height * supersample, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        error = SDL_GetError();
        return;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = SDL_GetError();
        return;
    }
    SDL_GL_MakeCurrent(window, context);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GLRenderer::LoadExtensions(extensions ? extensions : "");

    // The renderer's own state.
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    // The scenes' daylight: ambient 0.5 and the sun as light 0, white.
    const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f}, black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
}

ModelRenderer::~ModelRenderer() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
}

const char* ModelRenderer::ViewName(View view) {
    switch (view) {
    case kPortBow:
        return "port bow";
    case kPortSide:
        return "port side";
    case kAbove:
        return "above";
    default:
        return "starboard quarter";
    }
}

datagen::Image ModelRenderer::Render(GLObjects& model, View view) {
    const int w = width * supersample, h = height * supersample;
    // The game's placement.
    static_cast<M3Reference&>(model) = M3Reference();
    model.RotateX(-1.57075f);
    model.TurnY(-1.57075f);

    std::vector<V> points;
    for (GLObject* member = model.First(); member; member = model.Next()) {
        auto* mesh = dynamic_cast<GLMesh*>(member);
        if (!mesh) continue;
        const GLVertices& v = *mesh->shape->vertices;
        for (int i = 0; i < v.count; ++i) {
            const M3Vector p =
                model.ToParent({v.positions[3 * i], v.positions[3 * i + 1], v.positions[3 * i + 2]});
            points.push_back({p.x, p.y, p.z});
        }
    }
    if (points.empty()) points.push_back({0, 0, 0});

    // Frame the model: centre its projection and fill about 88 % of the picture.
    V from, up;
    Direction(view, from, up);
    const V forward = from * -1.0, right = Unit(Cross(forward, up)), top = Cross(right, forward);
    const double tanV = std::tan(kFov * 3.14159265358979 / 360), tanH = tanV * w / h;
    V lo = points[0], hi = points[0];
    for (const V& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    V target = (lo + hi) * 0.5;
    const double size = std::sqrt(Dot(hi - lo, hi - lo));
    double distance = size * 2;
    auto extent = [&](double d, double& x0, double& x1, double& y0, double& y1) {
        const V eye = target + from * d;
        x0 = y0 = 1e30;
        x1 = y1 = -1e30;
        for (const V& p : points) {
            const V q = p - eye;
            const double z = std::max(1e-6, Dot(q, forward));
            const double x = Dot(q, right) / (z * tanH), y = Dot(q, top) / (z * tanV);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    };
    for (int round = 0; round < 4; ++round) {
        double near = size * 0.3, far = size * 20;
        for (int i = 0; i < 50; ++i) {
            const double d = (near + far) / 2;
            double x0, x1, y0, y1;
            extent(d, x0, x1, y0, y1);
            const double fill = std::max((x1 - x0) / 2, (y1 - y0) / 2);
            (fill > 0.88 ? near : far) = d;
        }
        distance = far;
        double x0, x1, y0, y1;
        extent(distance, x0, x1, y0, y1);
        target = target + right * ((x0 + x1) / 2 * distance * tanH) + top * ((y0 + y1) / 2 * distance * tanV);
    }
    const V eye = target + from * distance;

    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Sky behind: pale at the bottom, deeper blue at the top.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor3f(0.74f, 0.80f, 0.88f);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glColor3f(0.42f, 0.56f, 0.78f);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFov, double(w) / h, std::max(0.05, distance - size), distance + size);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, top.x, top.y, top.z);
    const GLfloat sun[4] = {0.0f, 0.413793f, -0.910345f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);

    GLCamera camera; // meshes do not look at it
    model.Draw(camera);
    glFinish();

    std::vector<unsigned char> pixels(size_t(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    datagen::Image full(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &pixels[(size_t(h - 1 - y) * w + x) * 3];
            float* q = full.At(x, y);
            q[0] = p[0] / 255.0f, q[1] = p[1] / 255.0f, q[2] = p[2] / 255.0f;
        }
    return supersample > 1 ? datagen::Resize(full, width, height) : full;
}
