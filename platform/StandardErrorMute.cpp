// StandardErrorMute.cpp — standard error pointed at /dev/null and back with dup2.
#include "platform/StandardErrorMute.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

StandardErrorMute::StandardErrorMute(bool active) {
    if (!active) return;
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0 && dup2(null, STDERR_FILENO) < 0) {
        close(saved);
        saved = -1;
    }
    close(null);
}

StandardErrorMute::~StandardErrorMute() {
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}
