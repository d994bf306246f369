// Memory.cpp — the allocator's settings and its figures, through glibc's mallopt and
// mallinfo2 where they exist (the sanitizer's own figures in an AddressSanitizer build).
#include "platform/Memory.h"

#include <cstddef>
#include <cstdlib> // defines __GLIBC__ where glibc is the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif
// GCC names AddressSanitizer with a macro, older Clang only as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ADDRESS_SANITIZER)
// From the sanitizer's runtime; GCC installs no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

void KeepFreedMemory() {
#if defined(__GLIBC__)
    // The heap keeps up to 512 MB of free memory at its top and grows in steps of
    // 64 MB of address space (untouched pages cost nothing).
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

long HeapInUseKiB() {
#if defined(ADDRESS_SANITIZER)
    // The sanitizer's allocator serves every malloc; the C library's heap stays empty.
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
#else
    return -1;
#endif
}
