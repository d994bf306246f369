// pad_reader_test.cpp — what the pads and joysticks ask of the flight, from hand-made
// device readings: the dead zone and the scale beyond it, which way each axis steers on
// a pad and on a plain stick, several devices summed, a throttle that only sets the
// speed when moved; the keys that buttons stand for, let go when their device goes;
// the notices of devices that come and go.
#include "app/GLPadReader.h"

#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

GameDevice Pad(int32_t id, const char* name = "Pad") {
    GameDevice d;
    d.id = id;
    d.kind = GameDeviceKind::Pad;
    d.name = name;
    d.axes.assign(kPadAxisCount, 0.0f);
    return d;
}

GameDevice Stick(int32_t id, int axes = 4, const char* name = "Stick") {
    GameDevice d;
    d.id = id;
    d.kind = GameDeviceKind::Stick;
    d.name = name;
    d.axes.assign(size_t(axes), 0.0f);
    return d;
}

TEST(PadReader, AxesBeyondTheDeadZoneSteerEachTheirWay) {
    struct Case {
        const char* what;
        bool pad;
        int axis;
        float value;
        float GLPadInput::*field;
        float expected;
    };
    const Case cases[] = {
        {"pad stick right turns right", true, kPadLeftX, 1.0f, &GLPadInput::turn, 1.0f},
        {"pad stick up climbs", true, kPadLeftY, -1.0f, &GLPadInput::climb, 1.0f},
        {"pad stick half down", true, kPadLeftY, 0.575f, &GLPadInput::climb, -0.5f},
        {"inside the dead zone", true, kPadLeftX, 0.15f, &GLPadInput::turn, 0.0f},
        {"just beyond it", true, kPadLeftX, -0.235f, &GLPadInput::turn, -0.1f},
        {"right trigger", true, kPadRightTrigger, 1.0f, &GLPadInput::faster, 1.0f},
        {"left trigger resting a little pulled", true, kPadLeftTrigger, 0.1f, &GLPadInput::slower, 0.0f},
        {"the right stick does nothing", true, kPadRightX, 1.0f, &GLPadInput::turn, 0.0f},
        {"stick sideways rolls", false, 0, 1.0f, &GLPadInput::roll, 1.0f},
        {"stick pulled back climbs", false, 1, 1.0f, &GLPadInput::climb, 1.0f},
        {"stick twisted left turns left", false, 2, -1.0f, &GLPadInput::turn, -1.0f},
        {"stick resting off centre", false, 1, -0.12f, &GLPadInput::climb, 0.0f},
    };
    for (const Case& c : cases) {
        GLPadReader reader;
        GameDevice device = c.pad ? Pad(1) : Stick(1);
        GLPadInput input;
        reader.Read({device}, input);
        device.axes[size_t(c.axis)] = c.value;
        reader.Read({device}, input);
        EXPECT_NEAR(input.*c.field, c.expected, 1e-5f) << c.what;
    }
}

TEST(PadReader, ShouldersRollAndSeveralDevicesAddUp) {
    GLPadReader reader;
    GameDevice a = Pad(1), b = Pad(2), stick = Stick(3, 2);
    a.buttons = 1u << kPadRightShoulder;
    a.axes[kPadLeftX] = 1.0f;
    b.axes[kPadLeftX] = 0.575f;
    b.axes[kPadRightTrigger] = 1.0f;
    b.playStation = true;
    stick.axes[0] = -0.575f;
    GLPadInput input;
    reader.Read({a, b, stick}, input);
    EXPECT_FLOAT_EQ(input.turn, 1.0f) << "one and a half turns held at full";
    EXPECT_NEAR(input.roll, 0.5f, 1e-5f) << "right shoulder less half the stick";
    EXPECT_FLOAT_EQ(input.faster, 1.0f);
    EXPECT_EQ(input.pads, 2);
    EXPECT_EQ(input.sticks, 1);
    EXPECT_FALSE(input.playStation) << "the first pad names the buttons";

    a.buttons = 1u << kPadLeftShoulder;
    reader.Read({a}, input);
    EXPECT_FLOAT_EQ(input.roll, -1.0f);
    EXPECT_EQ(input.pads, 1);
    reader.Read({}, input);
    EXPECT_EQ(input.roll, 0.0f);
    EXPECT_EQ(input.turn, 0.0f);
    EXPECT_EQ(input.pads, 0);
}

TEST(PadReader, AThrottleSetsTheSpeedOnlyWhenMoved) {
    GLPadReader reader;
    GameDevice stick = Stick(7);
    stick.axes[3] = 0.4f; // where it stands when plugged in does not count
    GLPadInput input;
    reader.Read({stick}, input);
    EXPECT_LT(input.throttle, 0.0f);
    stick.axes[3] = 0.405f; // a tremble
    reader.Read({stick}, input);
    EXPECT_LT(input.throttle, 0.0f);
    stick.axes[3] = -1.0f; // pushed all the way forward
    reader.Read({stick}, input);
    EXPECT_FLOAT_EQ(input.throttle, 1.0f);
    reader.Read({stick}, input); // and left there: the keys have the speed again
    EXPECT_LT(input.throttle, 0.0f);
    stick.axes[3] = 0.0f;
    reader.Read({stick}, input);
    EXPECT_FLOAT_EQ(input.throttle, 0.5f);
    // Without a fourth axis there is no throttle.
    GameDevice small = Stick(8, 3);
    reader.Read({small}, input);
    reader.Read({small}, input);
    EXPECT_LT(input.throttle, 0.0f);
}

TEST(PadReader, ButtonsPressAndReleaseTheirKeysOnceAcrossDevices) {
    using Keys = std::vector<std::pair<int, bool>>;
    auto keys = [](const GLPadReader::Changes& c) {
        Keys out;
        for (const auto& k : c.keys)
            out.push_back({k.key, k.down});
        return out;
    };
    GLPadReader reader;
    GLPadInput input;
    GameDevice pad = Pad(1), other = Pad(2), stick = Stick(3);
    pad.buttons = (1u << kPadA) | (1u << kPadStart);
    EXPECT_EQ(keys(reader.Read({pad}, input)), (Keys{{'1', true}, {kKeyF1, true}}));
    EXPECT_EQ(keys(reader.Read({pad}, input)), Keys{}) << "held, not pressed again";
    pad.buttons = 1u << kPadA;
    other.buttons = (1u << kPadA) | (1u << kPadX) | (1u << kPadBack);
    stick.buttons = 1u << 0;
    EXPECT_EQ(keys(reader.Read({pad, other, stick}, input)),
              (Keys{{kKeyF1, false}, {'2', true}, {kKeyF3, true}}));
    // Pulled out with buttons held: their keys go up, the key another pad still holds
    // stays down.
    EXPECT_EQ(keys(reader.Read({pad}, input)), (Keys{{'2', false}, {kKeyF3, false}}));
    EXPECT_EQ(keys(reader.Read({}, input)), (Keys{{'1', false}}));
    // Buttons that stand for nothing.
    pad.buttons = (1u << kPadB) | (1u << kPadY) | (1u << kPadLeftShoulder);
    stick.buttons = 1u << 1;
    EXPECT_EQ(keys(reader.Read({pad, stick}, input)), Keys{});
}

TEST(PadReader, DevicesThatComeOrGoAreNamedInOneLine) {
    GLPadReader reader;
    GLPadInput input;
    const GameDevice pad = Pad(1, "Xbox 360 Controller");
    const GameDevice stick = Stick(2, 4, "Flight\tStick \xc3\xa9");
    EXPECT_EQ(reader.Read({pad}, input).notice, "Game pad connected: Xbox 360 Controller");
    EXPECT_EQ(reader.Read({pad}, input).notice, "");
    EXPECT_EQ(reader.Read({pad, stick}, input).notice, "Joystick connected: Flight?Stick ??");
    EXPECT_EQ(reader.Read({stick}, input).notice, "Game pad disconnected: Xbox 360 Controller");
    EXPECT_EQ(reader.Read({}, input).notice, "Joystick disconnected: Flight?Stick ??");
    EXPECT_EQ(reader.Read({Pad(3, std::string(80, 'x').c_str())}, input).notice,
              "Game pad connected: " + std::string(48, 'x'));
    EXPECT_EQ(reader.Read({Pad(4, "")}, input).notice, "Game pad connected: (no name)");
}

} // namespace
