// GLPadReader.cpp — the dead zone, which axis and button does what on a pad and on a
// plain stick, the connection notices.
#include "app/GLPadReader.h"

#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cmath>

namespace {

// A resting stick rarely reads exactly zero; within this share of its travel it counts
// as centred, and beyond it the rest of the travel is spread over the full range.
constexpr float kDeadZone = 0.15f;
// Pushing a pad's stick up tilts the view up, as moving the mouse up does. True makes
// it dive instead, as an aircraft's stick does. (A plain stick always climbs when
// pulled back.)
constexpr bool kInvertPadClimb = false;
// A throttle takes over the speed once it has moved this far since it last set it, so
// a lever at rest does not fight the speed keys.
constexpr float kThrottleStep = 0.01f;

struct Binding {
    GameDeviceKind kind;
    int button;
    int key;
};
// The buttons that stand for keys: the splash's choices, the help and the console.
const Binding kBindings[] = {
    {GameDeviceKind::Pad, kPadA, '1'},        {GameDeviceKind::Pad, kPadX, '2'},
    {GameDeviceKind::Pad, kPadStart, kKeyF1}, {GameDeviceKind::Pad, kPadBack, kKeyF3},
    {GameDeviceKind::Stick, 0, '2'},
};

float Axis(const GameDevice& device, size_t index) {
    return index < device.axes.size() ? device.axes[index] : 0.0f;
}

float BeyondDeadZone(float value) {
    const float size = std::fabs(value);
    if (size <= kDeadZone) return 0.0f;
    return std::copysign(std::min((size - kDeadZone) / (1.0f - kDeadZone), 1.0f), value);
}

// Device names go on the screen in the overlay font: plain ASCII, one short line.
std::string Printable(const std::string& name) {
    std::string shown;
    for (char c : name.substr(0, 48))
        shown += (c >= 32 && c < 127) ? c : '?';
    return shown.empty() ? "(no name)" : shown;
}

std::string Notice(GameDeviceKind kind, const std::string& name, bool connected) {
    return std::string(kind == GameDeviceKind::Pad ? "Game pad " : "Joystick ") +
           (connected ? "connected: " : "disconnected: ") + Printable(name);
}

} // namespace

GLPadReader::Changes GLPadReader::Read(const std::vector<GameDevice>& devices, GLPadInput& pad) {
    Changes changes;
    for (const Seen& s : seen) {
        const bool present =
            std::any_of(devices.begin(), devices.end(), [&](const GameDevice& d) { return d.id == s.id; });
        if (!present) changes.notice = Notice(s.kind, s.name, false);
    }
    std::vector<Seen> stillSeen;

    pad = GLPadInput();
    std::vector<int> held;
    for (const GameDevice& device : devices) {
        auto known = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.id == device.id; });
        Seen s = known != seen.end() ? *known : Seen{device.id, device.kind, device.name, Axis(device, 3)};
        if (known == seen.end()) changes.notice = Notice(device.kind, device.name, true);

        if (device.kind == GameDeviceKind::Pad) {
            if (pad.pads++ == 0) pad.playStation = device.playStation;
            pad.turn += BeyondDeadZone(Axis(device, kPadLeftX));
            const float up = -BeyondDeadZone(Axis(device, kPadLeftY));
            pad.climb += kInvertPadClimb ? -up : up;
            pad.roll += float(device.Held(kPadRightShoulder)) - float(device.Held(kPadLeftShoulder));
            pad.faster += BeyondDeadZone(Axis(device, kPadRightTrigger));
            pad.slower += BeyondDeadZone(Axis(device, kPadLeftTrigger));
        } else {
            ++pad.sticks;
            pad.roll += BeyondDeadZone(Axis(device, 0));
            pad.climb += BeyondDeadZone(Axis(device, 1)); // pulled back
            pad.turn += BeyondDeadZone(Axis(device, 2));  // twisted
            // Pushed forward, towards −1, is full speed.
            if (device.axes.size() > 3 && std::fabs(device.axes[3] - s.throttle) >= kThrottleStep) {
                s.throttle = device.axes[3];
                pad.throttle = (1.0f - s.throttle) * 0.5f;
            }
        }
        for (const Binding& b : kBindings)
            if (b.kind == device.kind && device.Held(b.button) &&
                std::find(held.begin(), held.end(), b.key) == held.end())
                held.push_back(b.key);
        stillSeen.push_back(s);
    }
    seen = std::move(stillSeen);

    pad.turn = std::clamp(pad.turn, -1.0f, 1.0f);
    pad.climb = std::clamp(pad.climb, -1.0f, 1.0f);
    pad.roll = std::clamp(pad.roll, -1.0f, 1.0f);
    pad.faster = std::min(pad.faster, 1.0f);
    pad.slower = std::min(pad.slower, 1.0f);

    for (int key : keysDown)
        if (std::find(held.begin(), held.end(), key) == held.end()) changes.keys.push_back({key, false});
    for (int key : held)
        if (std::find(keysDown.begin(), keysDown.end(), key) == keysDown.end())
            changes.keys.push_back({key, true});
    keysDown = std::move(held);
    return changes;
}
