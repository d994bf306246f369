// StandardErrorMute.h — while it lives, whatever the process writes to standard error
// (file descriptor 2, so also libraries that print there themselves) is dropped; the
// old standard error comes back when it is destroyed. Meant for short stretches of
// start-up on the main thread, while no other thread has something to say. Needs POSIX.
#pragma once

class StandardErrorMute {
  public:
    // Does nothing when `active` is false.
    explicit StandardErrorMute(bool active = true);
    ~StandardErrorMute();

    StandardErrorMute(const StandardErrorMute&) = delete;
    StandardErrorMute& operator=(const StandardErrorMute&) = delete;

  private:
    int saved = -1; // the real standard error while muted
};
