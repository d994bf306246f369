// VirtualGameDevice.h — a game pad or joystick of the test's own making: one of SDL's
// virtual joysticks, plugged in on construction and pulled out by Detach or at the end.
// A pad has the common layout and SDL's controller database maps it like any real pad;
// a stick is a plain joystick with raw axes and buttons. Values reach the program at
// its next read of the devices. Needs SDL 2's joystick support, started by the program
// (StartGameDevices).
#pragma once

#include <SDL.h>
#include <algorithm>

class VirtualGameDevice {
  public:
    enum Kind { Pad, Stick };

    explicit VirtualGameDevice(Kind kind, int axes = 4, int buttons = 4) : kind(kind) {
        // Headless, the window never has the keyboard focus, and without it SDL drops
        // every push of a stick or a button (so an unfocused program is not steered).
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        const int index =
            kind == Pad ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0)
                        : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, axes, buttons, 0);
        if (index < 0) return;
        joystick = SDL_JoystickOpen(index);
        id = joystick ? SDL_JoystickInstanceID(joystick) : -1;
    }
    ~VirtualGameDevice() { Detach(); }
    VirtualGameDevice(const VirtualGameDevice&) = delete;
    VirtualGameDevice& operator=(const VirtualGameDevice&) = delete;

    bool Attached() const { return joystick != nullptr; }
    // A stick's deflection, −1 … 1 (right and down positive).
    void Axis(int axis, float value) {
        if (joystick)
            SDL_JoystickSetVirtualAxis(joystick, axis, Sint16(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    }
    // A pad's trigger, 0 (released) … 1 (pulled all the way): its joystick axis runs
    // over the whole range.
    void Trigger(int axis, float pull) {
        if (joystick)
            SDL_JoystickSetVirtualAxis(joystick, axis,
                                       Sint16(-32768.0f + std::clamp(pull, 0.0f, 1.0f) * 65535.0f));
    }
    void Button(int button, bool down) {
        if (joystick) SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
    }
    // Pulls the device out; the program notices at its next read.
    void Detach() {
        if (!joystick) return;
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) { // stopping the support pulled every device out
            joystick = nullptr;
            return;
        }
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }

    const Kind kind;
    SDL_JoystickID id = -1;

  private:
    SDL_Joystick* joystick = nullptr;
};
