// Memory.h — the C library's allocator: process-wide tuning, and what it holds.
// Needs nothing.
#pragma once

// Keeps memory the program frees for its own later use instead of handing it back to
// the system at once. A software OpenGL driver frees and allocates its binning
// memory, megabytes of it, in every frame; given back each time, it would come back
// through page faults that can cost more than the drawing. Safe to call more than once.
void KeepFreedMemory();

// What the program and its libraries hold allocated on the heap now, in KiB, all
// threads' arenas and the chunks mapped on their own included; -1 where the C library
// cannot say. Beside the resident size it tells a leak (this climbs) from freed
// memory the heap keeps for later (only the resident size climbs).
long HeapInUseKiB();
