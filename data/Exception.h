// Exception.h — the one error type that loaders and start-up code throw.
// It carries a constant message text that it does not own (a string literal).
// Needs nothing.
#pragma once

class Exception {
  public:
    explicit Exception(const char* message) : message(message) {}

    // Builds the exception from a text and throws it by value.
    [[noreturn]] static void Raise(const char* text) { throw Exception(text); }

    const char* message;
};
