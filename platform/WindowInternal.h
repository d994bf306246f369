// WindowInternal.h — what the message queue and the window code share inside the
// platform layer. Not for use outside platform/.
#pragma once

#include "platform/WindowMessages.h"

// Turns the system's pending events into queued messages.
void GatherSystemEvents();
// The procedure of a live window; null when the window is gone or has no class.
WindowProcedure ProcedureOf(PlatformWindow* window);
