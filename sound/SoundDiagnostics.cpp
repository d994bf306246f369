// SoundDiagnostics.cpp — reads the sound debug variable.
#include "sound/SoundDiagnostics.h"

#include <cstdlib>
#include <cstring>

bool SoundDebugWanted() {
    const char* value = std::getenv(kSoundDebugVariable);
    return value && *value && std::strcmp(value, "0") != 0;
}
