// GLApp.cpp — whether the console's script holds the camera. Needs the console.
#include "app/GLApp.h"

#include "script/GLConsole.h"

bool GLApp::ScriptFlies() const {
    return scriptCamera && console && console->interpreter.running && !console->suspended;
}
