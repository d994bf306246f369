// GameDevices.cpp — the table of connected pads and joysticks over SDL's game
// controllers and joysticks. Each read compares the table with the devices SDL lists,
// which also covers those connected before the support started.
#include "platform/GameDevices.h"

#include <SDL.h>
#include <algorithm>

namespace {

struct Handle {
    SDL_GameController* pad = nullptr;
    SDL_Joystick* stick = nullptr; // the pad's own joystick for a pad
};

struct Table {
    bool started = false;
    std::vector<GameDevice> devices;
    std::vector<Handle> handles; // beside devices, index for index
    // Devices that could not be opened are not tried again every frame.
    std::vector<SDL_JoystickID> refused;
};

Table& TheTable() {
    static Table table;
    return table;
}

float Unit(Sint16 value) {
    return std::clamp(float(value) / 32767.0f, -1.0f, 1.0f);
}

bool IsPlayStation(SDL_GameController* pad) {
    switch (SDL_GameControllerGetType(pad)) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
        return true;
    default:
        return false;
    }
}

const SDL_GameControllerButton kPadButtons[kPadButtonCount] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
};

const SDL_GameControllerAxis kPadAxes[kPadAxisCount] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

void Close(const Handle& handle) {
    if (handle.pad)
        SDL_GameControllerClose(handle.pad);
    else if (handle.stick)
        SDL_JoystickClose(handle.stick);
}

// Opens the device at SDL's list index as a pad when the controller database maps it.
bool Open(int index, GameDevice& device, Handle& handle) {
    if (SDL_IsGameController(index)) {
        handle.pad = SDL_GameControllerOpen(index);
        if (!handle.pad) return false;
        handle.stick = SDL_GameControllerGetJoystick(handle.pad);
        device.kind = GameDeviceKind::Pad;
        device.playStation = IsPlayStation(handle.pad);
        const char* name = SDL_GameControllerName(handle.pad);
        device.name = name ? name : "";
        device.axes.assign(kPadAxisCount, 0.0f);
    } else {
        handle.stick = SDL_JoystickOpen(index);
        if (!handle.stick) return false;
        device.kind = GameDeviceKind::Stick;
        const char* name = SDL_JoystickName(handle.stick);
        device.name = name ? name : "";
        device.axes.assign(size_t(std::max(SDL_JoystickNumAxes(handle.stick), 0)), 0.0f);
    }
    device.id = SDL_JoystickInstanceID(handle.stick);
    return true;
}

void Read(GameDevice& device, const Handle& handle) {
    device.buttons = 0;
    if (handle.pad) {
        for (int a = 0; a < kPadAxisCount; ++a)
            device.axes[size_t(a)] = Unit(SDL_GameControllerGetAxis(handle.pad, kPadAxes[a]));
        for (int b = 0; b < kPadButtonCount; ++b)
            if (SDL_GameControllerGetButton(handle.pad, kPadButtons[b])) device.buttons |= 1u << b;
        return;
    }
    for (size_t a = 0; a < device.axes.size(); ++a)
        device.axes[a] = Unit(SDL_JoystickGetAxis(handle.stick, int(a)));
    const int buttons = std::min(SDL_JoystickNumButtons(handle.stick), 32);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(handle.stick, b)) device.buttons |= 1u << b;
}

bool Contains(const std::vector<SDL_JoystickID>& ids, SDL_JoystickID id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

bool StartGameDevices() {
    Table& table = TheTable();
    if (!table.started) table.started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return table.started;
}

const std::vector<GameDevice>& ReadGameDevices() {
    Table& table = TheTable();
    if (!table.started) return table.devices;
    SDL_JoystickUpdate(); // arrivals, removals and fresh values, also when no window polls events

    std::vector<SDL_JoystickID> present;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        present.push_back(SDL_JoystickGetDeviceInstanceID(i));

    for (size_t i = table.devices.size(); i-- > 0;) {
        if (Contains(present, table.devices[i].id)) continue;
        Close(table.handles[i]);
        table.devices.erase(table.devices.begin() + std::ptrdiff_t(i));
        table.handles.erase(table.handles.begin() + std::ptrdiff_t(i));
    }
    std::erase_if(table.refused, [&](SDL_JoystickID id) { return !Contains(present, id); });

    bool opened = false;
    for (int i = 0; i < count; ++i) {
        const SDL_JoystickID id = present[size_t(i)];
        const bool known = std::any_of(table.devices.begin(), table.devices.end(),
                                       [id](const GameDevice& d) { return d.id == id; });
        if (known || Contains(table.refused, id)) continue;
        GameDevice device;
        Handle handle;
        if (!Open(i, device, handle)) {
            table.refused.push_back(id);
            continue;
        }
        table.devices.push_back(std::move(device));
        table.handles.push_back(handle);
        opened = true;
    }
    // Some drivers hand over a device's values only at its first update.
    if (opened) SDL_JoystickUpdate();

    for (size_t i = 0; i < table.devices.size(); ++i)
        Read(table.devices[i], table.handles[i]);
    return table.devices;
}

void StopGameDevices() {
    Table& table = TheTable();
    if (!table.started) return;
    for (const Handle& handle : table.handles)
        Close(handle);
    table.devices.clear();
    table.handles.clear();
    table.refused.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    table.started = false;
}
