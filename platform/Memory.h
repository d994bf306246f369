// Memory.h — process-wide tuning of the C library's allocator. Needs nothing.
#pragma once

// Keeps memory the program frees for its own later use instead of handing it back to
// the system at once. A software OpenGL driver frees and allocates its binning
// memory, megabytes of it, in every frame; given back each time, it would come back
// through page faults that can cost more than the drawing. Safe to call more than once.
void KeepFreedMemory();
