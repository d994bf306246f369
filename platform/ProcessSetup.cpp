// ProcessSetup.cpp — the floating-point mask, the allocator's tuning and the seed.
#include "platform/ProcessSetup.h"

#include "platform/Memory.h"

#include <cfenv>
#include <cstdlib>
#include <ctime>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

void SetUpProcess() {
    MaskFloatingPointExceptions();
    KeepFreedMemory();
    SeedRandomGenerator();
}

void MaskFloatingPointExceptions() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control |= 0x3F;
    __asm__ volatile("fldcw %0" : : "m"(control));
    _mm_setcsr(_mm_getcsr() | 0x1F80);
#else
    std::fenv_t env;
    std::feholdexcept(&env);
#endif
}

void SeedRandomGenerator() {
    std::srand(unsigned(std::time(nullptr)));
}
