// DemoNatives.cpp — the demo's natives: what a script run from the console may do to
// the camera, the flight, the scenes and the caption line. Every argument is checked
// before it reaches the engine: a number that is not finite stops the script with a
// native error, a finite one out of range is clamped, so no script can leave the view
// broken. Needs the application frame, the camera, the island scenes and the console.
#include "demo/DemoNatives.h"

#include "app/GLApp.h"
#include "platform/FrameClock.h"
#include "render/GLCamera.h"
#include "scenes/GameScene.h"
#include "scenes/IntroScene.h"
#include "script/GLConsole.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using amx::cell;

namespace {

GLApp* demoApp = nullptr;

// How far from the middle of the world a script may put the camera; beyond it the
// sea and the fog are all there is, and single precision would start to blur the view.
constexpr float kReach = 20000.0f;
constexpr int kCaptionLength = 60;
constexpr double kWorldX[3] = {1.0, 0.0, 0.0};
constexpr double kWorldY[3] = {0.0, 1.0, 0.0};

float AsFloat(cell value) {
    float f;
    std::memcpy(&f, &value, sizeof f);
    return f;
}

cell AsCell(float f) {
    cell value;
    std::memcpy(&value, &f, sizeof value);
    return value;
}

bool HasArgs(AmxMachine* amx, const cell* params, int count) {
    if (params[0] >= 4 * count) return true;
    amx->RaiseError(amx::ERR_PARAMS);
    return false;
}

// The first `count` arguments as floats; one that is no finite number stops the script.
bool FiniteArgs(AmxMachine* amx, const cell* params, int count, float* values) {
    if (!HasArgs(amx, params, count)) return false;
    for (int i = 0; i < count; ++i) {
        values[i] = AsFloat(params[i + 1]);
        if (!std::isfinite(values[i])) {
            amx->RaiseError(amx::ERR_NATIVE);
            return false;
        }
    }
    return true;
}

// The app's camera, or a native error when the app or its rendering context is gone.
GLCamera* Camera(AmxMachine* amx) {
    if (demoApp && demoApp->camera) return demoApp->camera;
    amx->RaiseError(amx::ERR_NATIVE);
    return nullptr;
}

// The camera the script steers from now on: free flight leaves it alone.
GLCamera* TakeCamera(AmxMachine* amx) {
    GLCamera* camera = Camera(amx);
    if (camera) demoApp->scriptCamera = true;
    return camera;
}

GLScene* CurrentScene() {
    if (!demoApp) return nullptr;
    GLSceneManager& manager = demoApp->sceneManager;
    return manager.current >= 0 && manager.current < manager.scenes.count ? manager.scenes[manager.current]
                                                                          : nullptr;
}

float GroundHeight(float x, float z) {
    auto* scene = dynamic_cast<IslandScene*>(CurrentScene());
    return scene ? scene->GroundHeight(x, z) : 0.0f;
}

// The flight speed of the scene that flies (each keeps its own), or null.
float* FlightSpeed() {
    GLScene* scene = CurrentScene();
    if (dynamic_cast<GameScene*>(scene)) return &GameScene::speed;
    if (dynamic_cast<IntroScene*>(scene)) return &IntroScene::flightSpeed;
    return nullptr;
}

bool WriteVector(AmxMachine* amx, const cell* params, const M3Vector& v) {
    if (!HasArgs(amx, params, 3)) return false;
    if (amx->WriteCell(params[1], AsCell(v.x)) && amx->WriteCell(params[2], AsCell(v.y)) &&
        amx->WriteCell(params[3], AsCell(v.z)))
        return true;
    amx->RaiseError(amx::ERR_MEMACCESS);
    return false;
}

// Axes from a viewing direction and a wish for the X axis, made orthonormal in double
// precision (a far target or a long run of turns must not bend the frame).
void SetAxes(GLCamera& camera, const double (&direction)[3], const double (&wish)[3]) {
    double z[3], x[3];
    const double zl =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (int i = 0; i < 3; ++i)
        z[i] = direction[i] / zl;
    auto across = [&](const double(&e)[3]) { // e without its part along z
        const double d = e[0] * z[0] + e[1] * z[1] + e[2] * z[2];
        for (int i = 0; i < 3; ++i)
            x[i] = e[i] - d * z[i];
        return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    };
    double xl = across(wish);
    if (xl < 1e-6) // no usable wish: the world's x (or y) axis, made square to the view
        xl = across(std::fabs(z[0]) < 0.9 ? kWorldX : kWorldY);
    for (int i = 0; i < 3; ++i)
        x[i] /= xl;
    camera.SetZAxis(M3Vector(float(z[0]), float(z[1]), float(z[2])));
    camera.SetXAxis(M3Vector(float(x[0]), float(x[1]), float(x[2])));
    camera.SetYAxis(M3Vector(float(z[1] * x[2] - z[2] * x[1]), float(z[2] * x[0] - z[0] * x[2]),
                             float(z[0] * x[1] - z[1] * x[0])));
}

cell n_getcamera(AmxMachine* amx, const cell* params) {
    if (GLCamera* camera = Camera(amx)) WriteVector(amx, params, camera->GetPosition());
    return 0;
}

cell n_setcamera(AmxMachine* amx, const cell* params) {
    float v[3];
    if (!FiniteArgs(amx, params, 3, v)) return 0;
    GLCamera* camera = TakeCamera(amx);
    if (!camera) return 0;
    const float x = std::clamp(v[0], -kReach, kReach), z = std::clamp(v[2], -kReach, kReach);
    const float low = GroundHeight(x, z) + IslandScene::kClearance;
    const float y = std::clamp(v[1], std::min(low, IslandScene::kCeiling), IslandScene::kCeiling);
    camera->SetPosition({x, y, z});
    return 0;
}

cell n_getcameradir(AmxMachine* amx, const cell* params) {
    if (GLCamera* camera = Camera(amx)) WriteVector(amx, params, camera->GetZAxis());
    return 0;
}

// Level with the horizon where it can be; straight up or down it keeps its sideways axis.
cell n_lookat(AmxMachine* amx, const cell* params) {
    float v[3];
    if (!FiniteArgs(amx, params, 3, v)) return 0;
    GLCamera* camera = TakeCamera(amx);
    if (!camera) return 0;
    const M3Vector eye = camera->GetPosition();
    const double dx = double(v[0]) - eye.x, dy = double(v[1]) - eye.y, dz = double(v[2]) - eye.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length < 1e-3) return 0; // the eye itself: no direction to turn to
    const double direction[3] = {dx, dy, dz};
    const double side = std::sqrt(dx * dx + dz * dz) / length;
    const M3Vector x = camera->GetXAxis();
    const double level[3] = {dz, 0.0, -dx}, kept[3] = {x.x, x.y, x.z}; // level: (0, 1, 0) × z
    SetAxes(*camera, direction, side > 1e-4 ? level : kept);
    return 0;
}

// As the mouse and the roll keys turn it: positive yaw to the right, positive pitch
// up, positive roll to the right.
cell n_turncamera(AmxMachine* amx, const cell* params) {
    float a[3];
    if (!FiniteArgs(amx, params, 3, a)) return 0;
    GLCamera* camera = TakeCamera(amx);
    if (!camera) return 0;
    constexpr double kTurn = 6.283185307179586;
    camera->RotateY(-float(std::remainder(double(a[0]), kTurn)));
    camera->RotateX(-float(std::remainder(double(a[1]), kTurn)));
    camera->RotateZ(float(std::remainder(double(a[2]), kTurn)));
    const M3Vector z = camera->GetZAxis(), x = camera->GetXAxis();
    SetAxes(*camera, {z.x, z.y, z.z}, {x.x, x.y, x.z});
    return 0;
}

cell n_releasecamera(AmxMachine*, const cell*) {
    if (demoApp) demoApp->scriptCamera = false;
    return 0;
}

cell n_getspeed(AmxMachine*, const cell*) {
    const float* speed = FlightSpeed();
    return AsCell(speed ? *speed : 0.0f);
}

// Infinities are taken as the limits; only a value that is no number at all is refused.
cell n_setspeed(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    const float wanted = AsFloat(params[1]);
    if (std::isnan(wanted)) {
        amx->RaiseError(amx::ERR_NATIVE);
        return 0;
    }
    float* speed = FlightSpeed();
    if (!speed) return AsCell(0.0f);
    *speed = std::clamp(wanted, 0.0f, IslandScene::kTopSpeed);
    return AsCell(*speed);
}

cell n_groundheight(AmxMachine* amx, const cell* params) {
    float v[2];
    if (!FiniteArgs(amx, params, 2, v)) return 0;
    return AsCell(GroundHeight(v[0], v[1]));
}

cell n_scenetime(AmxMachine*, const cell*) {
    return AsCell(demoApp ? totalTime - demoApp->sceneManager.enteredAt : 0.0f);
}

cell n_frametime(AmxMachine*, const cell*) {
    return AsCell(frameTime);
}

cell n_getscene(AmxMachine*, const cell*) {
    return demoApp ? demoApp->sceneManager.current : 0;
}

// The switch happens in this frame's scene step, as when a key asks for it.
cell n_setscene(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    if (!demoApp || !demoApp->sceneManager.Request(params[1])) amx->RaiseError(amx::ERR_NATIVE);
    return 0;
}

// The text is cut to a console line; no time, or an empty text, takes the caption down.
cell n_caption(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 2)) return 0;
    const float seconds = AsFloat(params[2]);
    if (std::isnan(seconds) || !demoApp) {
        amx->RaiseError(amx::ERR_NATIVE);
        return 0;
    }
    cell* text;
    char line[kCaptionLength + 1];
    if (amx->GetAddress(params[1], &text) != 0 || amx->GetString(line, text, sizeof line) != 0) {
        amx->RaiseError(amx::ERR_MEMACCESS);
        return 0;
    }
    demoApp->ShowCaption(line, seconds);
    return 0;
}

void ForgetScript() {
    if (demoApp) demoApp->scriptCamera = false;
}

} // namespace

const AmxNativeInfo demoNatives[] = {
    {"getcamera", n_getcamera}, {"setcamera", n_setcamera},   {"getcameradir", n_getcameradir},
    {"lookat", n_lookat},       {"turncamera", n_turncamera}, {"releasecamera", n_releasecamera},
    {"getspeed", n_getspeed},   {"setspeed", n_setspeed},     {"groundheight", n_groundheight},
    {"scenetime", n_scenetime}, {"frametime", n_frametime},   {"getscene", n_getscene},
    {"setscene", n_setscene},   {"caption", n_caption},       {nullptr, nullptr},
};

void AttachDemoNatives(GLApp* app) {
    demoApp = app;
    if (console) console->interpreter.SetHostNatives(demoNatives, ForgetScript);
}

void DetachDemoNatives(GLApp* app) {
    if (demoApp != app) return;
    demoApp = nullptr;
    if (console) console->interpreter.SetHostNatives(nullptr);
}
