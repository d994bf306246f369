// SoundDiagnostics.h — how much the sound start-up says. By default the libraries'
// complaints about missing devices are kept quiet and one line tells that the demo runs
// silent; with BRAKEWATER_SOUND_DEBUG set (to anything but "" or "0") every library
// speaks as it likes, OpenAL Soft at its most detailed unless ALSOFT_LOGLEVEL says
// otherwise. Needs nothing.
#pragma once

constexpr const char* kSoundDebugVariable = "BRAKEWATER_SOUND_DEBUG";

// True when the variable asks for the libraries' full messages.
bool SoundDebugWanted();
