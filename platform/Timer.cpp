// Timer.cpp — the performance counter on SDL's high-resolution clock.
#include "platform/Timer.h"

#include <SDL_timer.h>

int64_t ReadPerformanceCounter() {
    return int64_t(SDL_GetPerformanceCounter());
}
int64_t PerformanceFrequency() {
    return int64_t(SDL_GetPerformanceFrequency());
}
