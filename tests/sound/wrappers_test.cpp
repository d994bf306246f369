// wrappers_test.cpp — the sound start-up sequence and the FM sample, sound and
// music wrappers against the recording device: which device calls they make,
// in which order, with which arguments. Also the archive's sound loads.
#include "data/DRZipFile.h"
#include "sound/DRZipFileSound.h"
#include "sound/FM3DSample.h"
#include "sound/FM3DSound.h"
#include "sound/FMMusic.h"
#include "sound/FMSound.h"
#include "sound/SoundSystem.h"
#include "support/Fixtures.h"
#include "support/RecordingSoundDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using Calls = std::vector<std::string>;

TEST(SoundStartUp, AsksForHardwareChannelsOnlyWhenTooFew) {
    struct Case {
        float version;
        int hardwareChannels;
        Calls expected;
    };
    const Case cases[] = {
        {3.5f,
         8,
         {"GetVersion()", "SetOutput(2)", "SetDriver(0)", "GetNumHardwareChannels()",
          "SetMinHardwareChannels(16)", "Init(44100, 16, 0)", "SetSfxMasterVolume(255)"}},
        {3.7f,
         32,
         {"GetVersion()", "SetOutput(2)", "SetDriver(0)", "GetNumHardwareChannels()", "Init(44100, 16, 0)",
          "SetSfxMasterVolume(255)"}},
        {3.5f,
         16,
         {"GetVersion()", "SetOutput(2)", "SetDriver(0)", "GetNumHardwareChannels()", "Init(44100, 16, 0)",
          "SetSfxMasterVolume(255)"}},
    };
    for (const Case& c : cases) {
        RecordingSoundDevice device;
        device.version = c.version;
        device.hardwareChannels = c.hardwareChannels;
        InitSound();
        EXPECT_EQ(device.calls, c.expected) << c.version << " " << c.hardwareChannels;
    }
}

TEST(SoundStartUp, FailuresThrowTheirTexts) {
    RecordingSoundDevice device;
    device.version = 3.49f;
    try {
        InitSound();
        FAIL() << "an old version was accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.message, "Wrong FMOD DLL version: 3.5 needed");
    }
    EXPECT_THAT(device.Take(), ElementsAre("GetVersion()"));

    device.version = 3.5f;
    device.initSucceeds = false;
    try {
        InitSound();
        FAIL() << "a failed start-up was accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.message, "FMOD Sound Init Error");
    }
    EXPECT_EQ(device.calls.back(), "Init(44100, 16, 0)");
}

TEST(SoundStartUp, CloseAndUpdateGoToTheDevice) {
    RecordingSoundDevice device;
    UpdateSound3D();
    CloseSound();
    EXPECT_THAT(device.calls, ElementsAre("Update3D()", "Close()"));
}

TEST(SoundSamples, LoadIn2DOr3DModeAndFreeOnDelete) {
    RecordingSoundDevice device;
    const char bytes[] = "RIFF";
    auto* sample = new FMSample(4, bytes);
    auto* sample3D = new FM3DSample(4, bytes);
    auto* music = new FMMusic(4, bytes);
    EXPECT_EQ(sample->handle, 1);
    EXPECT_EQ(sample3D->handle, 2);
    EXPECT_EQ(sample3D->priorityScale, 1.0f);
    EXPECT_EQ(music->handle, 3);
    delete sample;
    delete sample3D;
    delete music;
    EXPECT_THAT(device.calls, ElementsAre("LoadSample(-1, 0xa000, 4)", "LoadSample(-1, 0x9000, 4)",
                                          "LoadSong(4)", "FreeSample(1)", "FreeSample(2)", "FreeSong(3)"));
}

class SoundWrappers : public ::testing::Test {
  protected:
    RecordingSoundDevice device;
    FMSample sample{4, "RIFF"};
    FM3DSample loopSample{4, "RIFF"};

    void SetUp() override {
        device.SetSampleLoopMode(loopSample.handle, kLoopNormal);
        device.Take();
    }
};

TEST_F(SoundWrappers, PlaySetsTopPriorityAndTakesAnyFreeChannel) {
    FMSound sound(-1, &sample);
    device.nextChannel = 5;
    sound.Play();
    EXPECT_EQ(sound.channel, 5);
    EXPECT_THAT(device.Take(), ElementsAre("SetSampleDefaults(1, -1, -1, -1, 255)", "PlaySound(-1, 1)"));

    device.playFails = true;
    FMSound waiting(-1, &sample);
    waiting.Play();
    EXPECT_EQ(waiting.channel, -1);
}

TEST_F(SoundWrappers, VolumeAndStopOnlyTouchAChannelTheyHave) {
    FMSound sound(3, &sample);
    sound.SetVolume(32);
    sound.Stop();
    EXPECT_EQ(sound.channel, -2);
    sound.SetVolume(64);
    sound.Stop();
    FMSound waiting(-1, &sample);
    waiting.SetVolume(10);
    waiting.Stop();
    EXPECT_EQ(waiting.channel, -2);
    EXPECT_THAT(device.Take(), ElementsAre("SetVolume(3, 32)", "StopSound(3)"));
}

TEST_F(SoundWrappers, UpdateStateFollowsTheChannel) {
    FMSound oneShot(-1, &sample);
    oneShot.Play();
    const int channel = oneShot.channel;
    EXPECT_EQ(oneShot.UpdateState(), 0);

    device.playing[channel] = false; // the one-shot ended
    device.Take();
    EXPECT_EQ(oneShot.UpdateState(), -2);
    EXPECT_THAT(device.Take(), ElementsAre("GetCurrentSample(0)", "IsPlaying(0)"));
    EXPECT_EQ(oneShot.UpdateState(), -2);
    EXPECT_TRUE(device.Take().empty());

    FM3DSound looping(-1, &loopSample);
    looping.Play();
    FMSound other(-1, &sample);
    other.Play();
    device.currentSample[looping.channel] = sample.handle; // taken by another sound
    device.Take();
    EXPECT_EQ(looping.UpdateState(), -1);
    EXPECT_THAT(device.Take(), ElementsAre("GetCurrentSample(1)", "GetSampleMode(2)"));
    EXPECT_EQ(looping.channel, -1);

    FMSound taken(-1, &sample);
    taken.Play();
    device.currentSample[taken.channel] = loopSample.handle;
    EXPECT_EQ(taken.UpdateState(), -2);
}

TEST_F(SoundWrappers, DeletingStopsOnlyAPlayingSound) {
    delete new FMSound(-1, &sample);
    delete new FMSound(-2, &sample);
    EXPECT_TRUE(device.Take().empty());
    delete new FM3DSound(7, &loopSample);
    EXPECT_THAT(device.Take(), ElementsAre("StopSound(7)"));
}

TEST(SoundArchive, LoadsCopyTheEntryAndReleaseIt) {
    TempDir dir;
    const std::string archive = dir.Path("sounds.dat");
    ASSERT_TRUE(
        WriteZip(archive, {{"alarm.wav", std::string(100, 'a')}, {"song.mid", std::string(30, 'm')}}));
    RecordingSoundDevice device;
    DRZipFile zip(archive.c_str());

    FM3DSample* alarm = Load3DSample(zip, "ALARM.WAV");
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(zip.entryData, nullptr);
    FMSample* plain = LoadSample(zip, "alarm.wav");
    ASSERT_NE(plain, nullptr);
    FMMusic* song = LoadMusic(zip, "song.mid");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(zip.entryData, nullptr);
    EXPECT_EQ(zip.entrySize, 0);
    EXPECT_EQ(LoadSample(zip, "missing.wav"), nullptr);
    EXPECT_EQ(LoadMusic(zip, "missing.mid"), nullptr);
    EXPECT_THAT(device.Take(),
                ElementsAre("LoadSample(-1, 0x9000, 100)", "LoadSample(-1, 0xa000, 100)", "LoadSong(30)"));
    delete alarm;
    delete plain;
    delete song;
}
