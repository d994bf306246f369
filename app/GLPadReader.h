// GLPadReader.h — turns the connected game pads and joysticks into what the flight and
// the menus ask of them, once a frame: the sticks beyond a dead zone, the triggers, the
// shoulders and a moved throttle, summed over every device (GLPadInput); the keys that
// some buttons stand for, as presses and releases; and a line naming a device that came
// or went. Needs the platform's device table.
#pragma once

#include "app/GLPadInput.h"
#include "platform/GameDevices.h"

#include <cstdint>
#include <string>
#include <vector>

class GLPadReader {
  public:
    struct KeyChange {
        int key;
        bool down;
    };
    struct Changes {
        std::string notice; // the last device that came or went; empty when none did
        std::vector<KeyChange> keys;
    };

    // Fills `pad` from this frame's devices and tells what changed since the last read.
    // A key stays down while any device holds a button that stands for it, so a device
    // pulled out with the button held lets its key go.
    Changes Read(const std::vector<GameDevice>& devices, GLPadInput& pad);

  private:
    struct Seen {
        int32_t id;
        GameDeviceKind kind;
        std::string name;
        float throttle; // where the throttle stood when it last set the speed
    };
    std::vector<Seen> seen;
    std::vector<int> keysDown;
};
