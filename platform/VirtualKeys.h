// VirtualKeys.h — the engine's key codes (the classic virtual-key numbering) and the
// button-state flags that mouse messages carry. Needs nothing.
#pragma once

#include <cstdint>

// Key codes: letters 'A'..'Z' and digits '0'..'9' are their own upper-case ASCII codes.
enum VirtualKey : int {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyClear = 12,
    kKeyEnter = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyAlt = 18,
    kKeyPause = 19,
    kKeyCapsLock = 20,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyPrintScreen = 44,
    kKeyInsert = 45,
    kKeyDelete = 46,
    kKeyLeftSuper = 91,
    kKeyRightSuper = 92,
    kKeyMenu = 93,
    kKeyNumpad0 = 96, // .. kKeyNumpad0 + 9
    kKeyMultiply = 106,
    kKeyAdd = 107,
    kKeySubtract = 109,
    kKeyDecimal = 110,
    kKeyDivide = 111,
    kKeyF1 = 112, // .. kKeyF1 + 11 = F12
    kKeyF2 = 113,
    kKeyF3 = 114,
    kKeyF5 = 116,
    kKeyF9 = 120,
    kKeyF10 = 121,
    kKeyF11 = 122,
    kKeyF12 = 123,
    kKeyNumLock = 144,
    kKeyScrollLock = 145,
    kKeySemicolon = 186,
    kKeyEquals = 187,
    kKeyComma = 188,
    kKeyMinus = 189,
    kKeyPeriod = 190,
    kKeySlash = 191,
    kKeyBackquote = 192,
    kKeyLeftBracket = 219,
    kKeyBackslash = 220,
    kKeyRightBracket = 221,
    kKeyQuote = 222,
};

// Button-state flags of mouse messages (the message's first parameter).
enum MouseFlag : uint32_t {
    kMouseLeft = 0x0001,
    kMouseRight = 0x0002,
    kMouseShift = 0x0004,
    kMouseControl = 0x0008,
    kMouseMiddle = 0x0010,
};

// Translates an SDL key code (SDL_Keycode) to a key code above; 0 for keys without one.
int VirtualKeyFromKeycode(int32_t keycode);
