// Memory.cpp — the allocator settings, through glibc's mallopt where it exists.
#include "platform/Memory.h"

#include <cstdlib> // defines __GLIBC__ where glibc is the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemory() {
#if defined(__GLIBC__)
    // The heap keeps up to 512 MB of free memory at its top and grows in steps of
    // 64 MB of address space (untouched pages cost nothing).
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}
