// GameDevices.h — game pads and joysticks over SDL 2: the devices connected now, each
// with its axes and buttons as the last poll of the system's events left them. A pad is
// anything SDL's controller database maps to the common layout (two sticks, two
// triggers, four face buttons, shoulders, Back and Start); any other joystick is a plain
// stick with its raw axes and buttons. Devices plugged in or pulled out while the
// program runs are taken up or let go at the next read. Needs SDL 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class GameDeviceKind { Pad, Stick };

// A pad's axes and buttons in the common layout (Xbox names; a PlayStation pad's cross
// is A, square X, L1 the left shoulder, L2 the left trigger, Share Back, Options Start).
enum PadAxis {
    kPadLeftX,
    kPadLeftY,
    kPadRightX,
    kPadRightY,
    kPadLeftTrigger,
    kPadRightTrigger,
    kPadAxisCount
};
enum PadButton {
    kPadA,
    kPadB,
    kPadX,
    kPadY,
    kPadBack,
    kPadGuide,
    kPadStart,
    kPadLeftStick,
    kPadRightStick,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadButtonCount
};

struct GameDevice {
    int32_t id = -1; // the same while the device stays connected, never reused
    GameDeviceKind kind = GameDeviceKind::Stick;
    bool playStation = false; // a pad whose buttons carry the PlayStation names
    std::string name;
    // Sticks from −1 to 1 (right and down positive), a pad's triggers from 0 to 1.
    std::vector<float> axes;
    uint32_t buttons = 0; // bit i set while button i is held (the first 32)

    bool Held(int button) const { return button >= 0 && button < 32 && (buttons >> button) & 1; }
};

// Starts the support for pads and joysticks; false when the system offers none.
// Repeating it is harmless.
bool StartGameDevices();
// Takes up the devices that arrived and lets go of those removed since the last call,
// then reads every connected one, in the order they were taken up. Empty when the
// support is not started.
const std::vector<GameDevice>& ReadGameDevices();
// Lets go of every device and stops the support.
void StopGameDevices();
