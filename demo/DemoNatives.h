// DemoNatives.h — the demo's native table, the third beside core and float, for
// scripts run from the console (declared for scripts in include/demo.inc and listed in
// script/include/DEMO.md): the camera, the flight speed and the ground, the scene's
// time, switching scenes, and a caption line. Needs the application frame and the
// island scenes.
#pragma once

#include "script/AmxMachine.h"

class GLApp;

extern const AmxNativeInfo demoNatives[];

// Offers the table to the console's scripts, working on `app`: its camera, its scenes
// and its caption line. Scripts loaded from then on may use the natives.
void AttachDemoNatives(GLApp* app);
// Withdraws the table when `app` goes; a script still bound to the natives then
// stops with a native error at its next call instead of reaching a gone app.
void DetachDemoNatives(GLApp* app);
