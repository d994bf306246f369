// WindowMessages.h — the message queue that feeds window procedures: what a window
// is told (creation, activation, size, close, keys, characters, mouse), the quit
// request, and which procedure each window's messages go to. The window layer posts
// the system's events here when the main loop polls them; tests post messages
// directly to drive a window procedure without a screen. Needs nothing.
#pragma once

#include <cstdint>

struct PlatformWindow;

enum class WindowMessage {
    Create,    // lParam: the creation parameter
    Activate,  // wParam: low word kActivateActive/kActivateInactive, high word 1 when minimised
    Size,      // lParam: client width (low word), height (high word)
    Close,     // the user asked to close the window
    Quit,      // wParam: the exit code; never delivered to a window procedure
    KeyDown,   // wParam: key code (VirtualKeys.h); lParam bit 30 set for an auto-repeat
    KeyUp,     // wParam: key code
    Char,      // wParam: the character (Latin-1)
    MouseMove, // wParam: button flags (MouseFlag); lParam: client x (low word), y (high word)
    LeftButtonDown,
    LeftButtonUp,
    RightButtonDown,
    RightButtonUp,
    MiddleButtonDown,
    MiddleButtonUp,
};

using WParam = uintptr_t;
using LParam = intptr_t;

struct Message {
    PlatformWindow* window = nullptr;
    WindowMessage id = WindowMessage::Quit;
    WParam wParam = 0;
    LParam lParam = 0;
};

using WindowProcedure = intptr_t (*)(PlatformWindow* window, WindowMessage message, WParam wParam,
                                     LParam lParam);

constexpr WParam kActivateInactive = 0;
constexpr WParam kActivateActive = 1;
constexpr LParam kKeyRepeatFlag = LParam(1) << 30;

// Two 16-bit halves of a parameter; coordinates are signed.
constexpr int LowWord(uintptr_t value) {
    return int(int16_t(value & 0xFFFF));
}
constexpr int HighWord(uintptr_t value) {
    return int(int16_t((value >> 16) & 0xFFFF));
}
constexpr uint32_t UnsignedHighWord(uintptr_t value) {
    return uint32_t((value >> 16) & 0xFFFF);
}
constexpr LParam PackWords(int low, int high) {
    return LParam((uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
}

// Messages for the window go to the procedure from now on; a null procedure forgets
// the window, whose messages are then no longer delivered.
void SetWindowProcedure(PlatformWindow* window, WindowProcedure procedure);

// Takes the next waiting message; false when nothing is waiting.
bool TakeMessage(Message& out);
bool MessageWaiting();
void PostWindowMessage(PlatformWindow* window, WindowMessage id, WParam wParam, LParam lParam);
void PostQuit(int exitCode);
// Hands a message to its window's procedure. Quit and messages for windows that are
// gone return 0 without a call.
intptr_t DeliverMessage(const Message& message);
// Calls the window's procedure at once, as the system does while creating and showing.
intptr_t SendWindowMessage(PlatformWindow* window, WindowMessage id, WParam wParam, LParam lParam);
// What a procedure leaves to the system: nothing here, the layer has no default actions.
intptr_t DefaultWindowProcedure(PlatformWindow* window, WindowMessage id, WParam wParam, LParam lParam);
// Drops every waiting message (tests start from an empty queue).
void DiscardMessages();
