// game_devices_test.cpp — the table of pads and joysticks with SDL's virtual devices:
// devices plugged in and pulled out are taken up and let go at the next read, a pad
// reads in the common layout (sticks and triggers scaled, buttons by name), a plain
// stick its raw axes and buttons.
#include "platform/GameDevices.h"

#include "support/VirtualGameDevice.h"

#include <gtest/gtest.h>

namespace {

class GameDevicesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(StartGameDevices()); }
    void TearDown() override { StopGameDevices(); }
};

const GameDevice* Find(const std::vector<GameDevice>& devices, SDL_JoystickID id) {
    for (const GameDevice& device : devices)
        if (device.id == id) return &device;
    return nullptr;
}

TEST_F(GameDevicesTest, DevicesComeAndGoWhileRead) {
    EXPECT_TRUE(ReadGameDevices().empty());
    VirtualGameDevice pad(VirtualGameDevice::Pad);
    ASSERT_TRUE(pad.Attached());
    ASSERT_EQ(ReadGameDevices().size(), 1u);
    {
        VirtualGameDevice stick(VirtualGameDevice::Stick, 4, 2);
        const std::vector<GameDevice>& both = ReadGameDevices();
        ASSERT_EQ(both.size(), 2u);
        EXPECT_EQ(both[0].id, pad.id); // in the order they came
        EXPECT_EQ(both[1].id, stick.id);
        EXPECT_EQ(both[0].kind, GameDeviceKind::Pad);
        EXPECT_EQ(both[1].kind, GameDeviceKind::Stick);
        EXPECT_EQ(both[0].name, "Virtual Controller");
        EXPECT_FALSE(both[0].playStation);
    } // the stick pulled out
    ASSERT_EQ(ReadGameDevices().size(), 1u);
    EXPECT_EQ(ReadGameDevices()[0].id, pad.id);
    pad.Detach();
    EXPECT_TRUE(ReadGameDevices().empty());

    // Another one later gets an id of its own.
    VirtualGameDevice again(VirtualGameDevice::Pad);
    ASSERT_EQ(ReadGameDevices().size(), 1u);
    EXPECT_EQ(ReadGameDevices()[0].id, again.id);
    EXPECT_NE(again.id, pad.id);
}

TEST_F(GameDevicesTest, APadReadsInTheCommonLayoutAStickRaw) {
    VirtualGameDevice pad(VirtualGameDevice::Pad);
    VirtualGameDevice stick(VirtualGameDevice::Stick, 4, 3);
    ReadGameDevices();
    const GameDevice* p = Find(ReadGameDevices(), pad.id);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->axes.size(), size_t(kPadAxisCount));
    for (float axis : p->axes)
        EXPECT_EQ(axis, 0.0f) << "at rest, the triggers released";
    EXPECT_EQ(p->buttons, 0u);

    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f);
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.5f);
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    stick.Axis(1, 0.5f);
    stick.Axis(3, -1.0f);
    stick.Button(2, true);
    const std::vector<GameDevice>& devices = ReadGameDevices();
    p = Find(devices, pad.id);
    const GameDevice* s = Find(devices, stick.id);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(p->axes[kPadLeftX], 1.0f);
    EXPECT_FLOAT_EQ(p->axes[kPadLeftY], -1.0f);
    EXPECT_FLOAT_EQ(p->axes[kPadRightTrigger], 1.0f);
    EXPECT_NEAR(p->axes[kPadLeftTrigger], 0.5f, 0.001f);
    EXPECT_EQ(p->buttons, (1u << kPadStart) | (1u << kPadRightShoulder));
    EXPECT_TRUE(p->Held(kPadStart));
    EXPECT_FALSE(p->Held(kPadA));

    ASSERT_EQ(s->axes.size(), 4u);
    EXPECT_NEAR(s->axes[1], 0.5f, 0.001f);
    EXPECT_FLOAT_EQ(s->axes[3], -1.0f);
    EXPECT_EQ(s->axes[0], 0.0f);
    EXPECT_EQ(s->buttons, 1u << 2);
}

TEST(GameDevices, NothingBeforeTheStartAndAfterTheStop) {
    EXPECT_TRUE(ReadGameDevices().empty());
    ASSERT_TRUE(StartGameDevices());
    VirtualGameDevice pad(VirtualGameDevice::Pad);
    EXPECT_EQ(ReadGameDevices().size(), 1u);
    StopGameDevices(); // lets go of the pad
    EXPECT_TRUE(ReadGameDevices().empty());
    StopGameDevices(); // twice is harmless
}

} // namespace
