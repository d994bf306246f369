// mixer_test.cpp — the real sound layer on OpenAL's loopback output, rendered
// into memory and measured: lengths, looping, volume, pan, 3D position,
// distance attenuation, Doppler, channel stealing, MIDI songs, bad data.
#include "sound/FM3DSound.h"
#include "sound/FMMusic.h"
#include "sound/FMSound.h"
#include "sound/MidiSynth.h"
#include "sound/OpenALSoundDevice.h"
#include "sound/SoundSystem.h"
#include "support/SoundFixtures.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

constexpr int kRate = 44100;
const M3Vector kOrigin(0, 0, 0);

class Mixer : public ::testing::Test {
  protected:
    OpenALSoundDevice device{OpenALSoundDevice::Output::Manual};
    SoundDevice* previous = nullptr;

    void SetUp() override {
        previous = SetSoundDevice(&device);
        InitSound();
        ASSERT_TRUE(device.IsSilent());
        ASSERT_GE(device.GetChannelCount(), 32);
        SetListener(M3Vector(0, 0, 1));
    }
    void TearDown() override {
        CloseSound();
        SetSoundDevice(previous);
    }

    // Listener at the origin, facing `forward` with +y up (left-handed, as callers pass it).
    void SetListener(const M3Vector& forward) {
        device.SetListenerAttributes(kOrigin, kOrigin, forward, M3Vector(0, 1, 0));
    }

    SampleHandle Load(const WavSpec& spec, unsigned mode = kSample2D) {
        std::string wav = MakeWav(spec);
        return device.LoadSample(kFreeChannel, wav.data(), mode | kSampleFromMemory,
                                 static_cast<int>(wav.size()));
    }

    std::vector<float> Render(double seconds) {
        std::vector<float> out(2 * static_cast<size_t>(seconds * kRate));
        EXPECT_TRUE(device.Render(out.data(), static_cast<int>(out.size() / 2)));
        return out;
    }

    // Plays a 3D tone at a position and returns its left and right levels.
    std::pair<double, double> Level3D(SampleHandle sample, const M3Vector& position,
                                      const M3Vector& velocity = kOrigin) {
        int channel = device.PlaySound(kFreeChannel, sample);
        EXPECT_GE(channel, 0);
        device.SetChannel3DAttributes(channel, position, velocity);
        device.Update3D();
        std::vector<float> out = Render(0.25);
        device.StopSound(channel);
        return {ChannelRms(out, 0, 0.05, 0.25, kRate), ChannelRms(out, 1, 0.05, 0.25, kRate)};
    }
};

TEST_F(Mixer, EveryPcmWidthPlaysAtItsLengthAndPitch) {
    const WavSpec cases[] = {
        {22050, 1, 8, false, 0.3},  {44100, 2, 16, false, 0.3}, {48000, 1, 24, false, 0.3},
        {11025, 1, 32, false, 0.3}, {32000, 2, 32, true, 0.3},
    };
    for (const WavSpec& spec : cases) {
        SCOPED_TRACE(::testing::Message()
                     << spec.rate << " Hz, " << spec.channels << " ch, " << spec.bits << " bit");
        SampleHandle sample = Load(spec);
        int channel = device.PlaySound(kFreeChannel, sample);
        ASSERT_EQ(channel, 0); // the one-shot before it freed channel 0
        std::vector<float> out = Render(0.6);
        EXPECT_GT(ChannelRms(out, 0, 0.02, 0.28, kRate), 0.1);
        EXPECT_GT(ChannelRms(out, 1, 0.02, 0.28, kRate), 0.1);
        EXPECT_LT(ChannelRms(out, 0, 0.32, 0.6, kRate), 1e-4);
        EXPECT_NEAR(ChannelPitch(out, 0, 0.02, 0.28, kRate), 440.0, 5.0);
        EXPECT_FALSE(device.IsPlaying(channel));
        EXPECT_EQ(device.GetCurrentSample(channel), sample);
        device.FreeSample(sample);
    }
}

TEST_F(Mixer, OneShotEndsAndLoopKeepsPlaying) {
    const std::string shortTone = MakeWav({kRate, 1, 16, false, 0.1}),
                      highTone = MakeWav({kRate, 1, 16, false, 0.1, 660.0});
    FMSample oneShot(static_cast<int>(shortTone.size()), shortTone.data());
    FMSample loop(static_cast<int>(highTone.size()), highTone.data());
    device.SetSampleLoopMode(loop.handle, kLoopNormal);
    FMSound first(-1, &oneShot), second(-1, &loop);
    first.Play();
    second.Play();
    ASSERT_GE(first.channel, 0);
    ASSERT_GE(second.channel, 0);
    std::vector<float> out = Render(1.0);
    EXPECT_EQ(first.UpdateState(), -2);
    EXPECT_EQ(second.UpdateState(), 0);
    EXPECT_NEAR(ChannelPitch(out, 0, 0.8, 1.0, kRate), 660.0, 5.0);
    EXPECT_GT(ChannelRms(out, 0, 0.8, 1.0, kRate), 0.1);
}

TEST_F(Mixer, VolumeScalesTheLevel) {
    SampleHandle sample = Load({kRate, 1, 16, false, 1.0});
    int channel = device.PlaySound(kFreeChannel, sample);
    double full = ChannelRms(Render(0.2), 0, 0.05, 0.2, kRate);
    device.SetVolume(channel, 64);
    double quarter = ChannelRms(Render(0.2), 0, 0.05, 0.2, kRate);
    device.SetVolume(channel, 0);
    double none = ChannelRms(Render(0.2), 0, 0.05, 0.2, kRate);
    EXPECT_NEAR(quarter / full, 64.0 / 255.0, 0.02);
    EXPECT_LT(none, 1e-4);
}

TEST_F(Mixer, PanMovesTheLevelBetweenLeftAndRight) {
    SampleHandle sample = Load({kRate, 1, 16, false, 0.3});
    std::vector<std::pair<double, double>> levels;
    for (int pan : {0, 128, 255}) {
        device.SetSampleDefaults(sample, kKeepValue, kKeepValue, pan, kKeepValue);
        device.PlaySound(kFreeChannel, sample);
        std::vector<float> out = Render(0.3);
        levels.push_back({ChannelRms(out, 0, 0.05, 0.25, kRate), ChannelRms(out, 1, 0.05, 0.25, kRate)});
    }
    EXPECT_GT(levels[0].first, 4 * levels[0].second); // hard left
    EXPECT_NEAR(levels[1].first, levels[1].second, 0.01 * levels[1].first);
    EXPECT_GT(levels[2].second, 4 * levels[2].first); // hard right
}

TEST_F(Mixer, PositionsArriveLeftHanded) {
    SampleHandle sample = Load({kRate, 1, 16, false, 1.0}, kSampleHardware3D);
    device.SetSampleLoopMode(sample, kLoopNormal);
    auto right = Level3D(sample, M3Vector(5, 0, 0));
    auto left = Level3D(sample, M3Vector(-5, 0, 0));
    EXPECT_GT(right.second, 2 * right.first);
    EXPECT_GT(left.first, 2 * left.second);
    // Facing +x with y up, +z is on the left in left-handed coordinates.
    SetListener(M3Vector(1, 0, 0));
    auto ahead = Level3D(sample, M3Vector(0, 0, 5));
    EXPECT_GT(ahead.first, 2 * ahead.second);
}

TEST_F(Mixer, DistanceAttenuatesInverselyBetweenMinAndMax) {
    SampleHandle sample = Load({kRate, 1, 16, false, 1.0}, kSampleHardware3D);
    device.SetSampleLoopMode(sample, kLoopNormal);
    device.SetSampleMinMaxDistance(sample, 10.0f, 1000000000.0f);
    auto level = [&](float distance) { return Level3D(sample, M3Vector(0, 0, distance)).first; };
    const double atMin = level(10);
    EXPECT_GT(atMin, 0.1);
    EXPECT_NEAR(level(2) / atMin, 1.0, 0.02);  // closer than min: full level
    EXPECT_NEAR(level(20) / atMin, 0.5, 0.02); // inverse distance
    EXPECT_NEAR(level(40) / atMin, 0.25, 0.02);
    device.SetSampleMinMaxDistance(sample, 10.0f, 20.0f);
    EXPECT_NEAR(level(40) / atMin, 0.5, 0.02); // no quieter beyond max
}

TEST_F(Mixer, DefaultFrequencySetsThePitch) {
    SampleHandle sample = Load({22050, 1, 16, false, 1.0});
    device.SetSampleDefaults(sample, 44100, kKeepValue, kKeepValue, kKeepValue);
    device.PlaySound(kFreeChannel, sample);
    EXPECT_NEAR(ChannelPitch(Render(0.3), 0, 0.02, 0.3, kRate), 880.0, 8.0);
}

TEST_F(Mixer, VelocitiesShiftThePitch) {
    SampleHandle sample = Load({kRate, 1, 16, false, 1.0}, kSampleHardware3D);
    device.SetSampleLoopMode(sample, kLoopNormal);
    auto pitch = [&](const M3Vector& velocity) {
        int channel = device.PlaySound(kFreeChannel, sample);
        device.SetChannel3DAttributes(channel, M3Vector(0, 0, 50), velocity);
        std::vector<float> out = Render(0.3);
        device.StopSound(channel);
        return ChannelPitch(out, 0, 0.05, 0.3, kRate);
    };
    EXPECT_NEAR(pitch(kOrigin), 440.0, 3.0);
    EXPECT_NEAR(pitch(M3Vector(0, 0, -34.33f)), 440.0 * 343.3 / (343.3 - 34.33), 5.0); // approaching
    EXPECT_NEAR(pitch(M3Vector(0, 0, 34.33f)), 440.0 * 343.3 / (343.3 + 34.33), 5.0);  // leaving
}

TEST_F(Mixer, AFullPoolGivesUpItsLowestPriorityChannel) {
    const std::string tone = MakeWav({kRate, 1, 16, false, 0.5});
    FM3DSample loop(static_cast<int>(tone.size()), tone.data());
    device.SetSampleLoopMode(loop.handle, kLoopNormal);
    SampleHandle newcomer = Load({kRate, 1, 16, false, 0.5});
    const int count = device.GetChannelCount();
    std::vector<std::unique_ptr<FM3DSound>> sounds;
    for (int i = 0; i < count; ++i) {
        sounds.push_back(std::make_unique<FM3DSound>(-1, &loop));
        sounds.back()->Play();
        ASSERT_EQ(sounds.back()->channel, i);
        device.SetPriority(i, i == 7 ? 10 : 100);
    }
    // Not above the lowest playing priority: no channel.
    device.SetSampleDefaults(newcomer, kKeepValue, kKeepValue, kKeepValue, 10);
    EXPECT_EQ(device.PlaySound(kFreeChannel, newcomer), -1);
    device.SetSampleDefaults(newcomer, kKeepValue, kKeepValue, kKeepValue, 50);
    EXPECT_EQ(device.PlaySound(kFreeChannel, newcomer), 7);
    EXPECT_EQ(device.GetCurrentSample(7), newcomer);
    EXPECT_EQ(sounds[7]->UpdateState(), -1); // a looping sound that lost its channel waits
    EXPECT_EQ(sounds[8]->UpdateState(), 0);
    // The newcomer now holds channel 7 at 50, still the lowest.
    device.SetSampleDefaults(newcomer, kKeepValue, kKeepValue, kKeepValue, 50);
    EXPECT_EQ(device.PlaySound(kFreeChannel, newcomer), -1);
    sounds[7]->Play(); // at the top priority
    EXPECT_EQ(sounds[7]->channel, 7);
}

TEST_F(Mixer, MidiSongRendersLoopsAndFollowsItsVolume) {
    std::string midi = MakeMidi(1); // half a second
    SongHandle song = device.LoadSong(midi.data(), static_cast<int>(midi.size()));
    ASSERT_NE(song, 0);
    std::vector<float> silent = Render(0.2);
    EXPECT_LT(ChannelRms(silent, 0, 0, 0.2, kRate), 1e-5);

    ASSERT_TRUE(device.PlaySong(song));
    std::vector<float> out = Render(2.0);
    const double full = ChannelRms(out, 0, 0.02, 0.4, kRate);
    EXPECT_GT(full, 0.005);
    EXPECT_GT(ChannelRms(out, 0, 1.52, 1.9, kRate), 0.5 * full); // looped round

    device.StopSong(song);
    device.SetSongMasterVolume(song, 64);
    device.PlaySong(song);
    out = Render(0.4);
    EXPECT_NEAR(ChannelRms(out, 0, 0.02, 0.4, kRate) / full, 64.0 / 255.0, 0.05);
    device.StopSong(song);
    out = Render(0.3);
    EXPECT_LT(ChannelRms(out, 0, 0.05, 0.3, kRate), 1e-4);
    EXPECT_TRUE(device.FreeSong(song));
    EXPECT_FALSE(device.PlaySong(song));
}

TEST_F(Mixer, SongsShareOneLoadedSoundFontWhileAnyIsLoaded) {
    // One song played, stopped and played again, and others loaded and played in turn
    // while it stays loaded: one sound font for all of them.
    const std::string midi = MakeMidi(1);
    const int loadsBefore = MidiSynth::SoundFontLoads();
    FMMusic held(static_cast<int>(midi.size()), midi.data());
    for (int scene = 0; scene < 3; ++scene) {
        SCOPED_TRACE(scene);
        FMMusic music(static_cast<int>(midi.size()), midi.data());
        ASSERT_TRUE(device.PlaySong(scene == 1 ? held.handle : music.handle));
        const std::vector<float> out = Render(0.4);
        EXPECT_GT(ChannelRms(out, 0, 0.02, 0.4, kRate), 0.005);
        device.StopSong(scene == 1 ? held.handle : music.handle);
    }
    // Two songs loaded side by side and played in turn; the second starts clean, with
    // nothing left sounding of the first.
    SongHandle first = device.LoadSong(midi.data(), static_cast<int>(midi.size()));
    SongHandle second = device.LoadSong(midi.data(), static_cast<int>(midi.size()));
    ASSERT_TRUE(device.PlaySong(first));
    const double firstLevel = ChannelRms(Render(0.4), 0, 0.02, 0.4, kRate);
    device.StopSong(first);
    ASSERT_TRUE(device.PlaySong(second));
    EXPECT_NEAR(ChannelRms(Render(0.4), 0, 0.02, 0.4, kRate), firstLevel, 0.1 * firstLevel);
    device.StopSong(second);
    EXPECT_LT(ChannelRms(Render(0.3), 0, 0.05, 0.3, kRate), 1e-4);
    EXPECT_EQ(MidiSynth::SoundFontLoads() - loadsBefore, 1);
    device.FreeSong(first);
    device.FreeSong(second);
}

TEST_F(Mixer, FreeingTheLastSongLetsItsSoundFontGo) {
    // The intro frees its song when the sea takes over; the synthesiser must not stay
    // behind for the rest of the run. A song loaded later plays on a new one.
    const std::string midi = MakeMidi(1);
    const int loadsBefore = MidiSynth::SoundFontLoads();
    for (int scene = 0; scene < 2; ++scene) {
        SCOPED_TRACE(scene);
        FMMusic music(static_cast<int>(midi.size()), midi.data());
        ASSERT_TRUE(device.PlaySong(music.handle));
        EXPECT_GT(ChannelRms(Render(0.4), 0, 0.02, 0.4, kRate), 0.005);
        device.StopSong(music.handle);
    }
    EXPECT_EQ(MidiSynth::SoundFontLoads() - loadsBefore, 2);
}

TEST_F(Mixer, BadSampleBytesGiveSilentUnusableHandles) {
    const std::string good = MakeWav({kRate, 1, 16, false, 0.2});
    std::string noChannels = good;
    noChannels[22] = 0;
    std::string sixChannels = good;
    sixChannels[22] = 6;
    std::string hugeClaim = good.substr(0, 44) + std::string(100, '\x10');
    hugeClaim[40] = hugeClaim[41] = hugeClaim[42] = '\xff';
    hugeClaim[43] = '\x7f';
    std::string noise(4096, 0);
    std::mt19937 random(7);
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string unusable[] = {"",          "RIFF", good.substr(0, 30), good.substr(0, 44), noChannels,
                                    sixChannels, noise};
    for (const std::string& bytes : unusable) {
        SampleHandle sample = device.LoadSample(kFreeChannel, bytes.data(), kSample2D | kSampleFromMemory,
                                                static_cast<int>(bytes.size()));
        EXPECT_NE(sample, 0);
        EXPECT_EQ(device.PlaySound(kFreeChannel, sample), -1) << bytes.size() << " bytes";
    }
    EXPECT_EQ(device.LoadSample(kFreeChannel, nullptr, kSample2D, 100) != 0, true);

    // Cut short or lying about its length: what is there plays.
    for (const std::string& bytes : {good.substr(0, 1000), hugeClaim}) {
        FMSample sample(static_cast<int>(bytes.size()), bytes.data());
        FMSound sound(-1, &sample);
        sound.Play();
        EXPECT_GE(sound.channel, 0);
        Render(0.1);
        EXPECT_EQ(sound.UpdateState(), -2);
    }

    // Through the wrappers: a garbage sample never gets a channel and keeps waiting.
    FM3DSample garbage(static_cast<int>(noise.size()), noise.data());
    FM3DSound sound(-1, &garbage);
    sound.Play();
    EXPECT_EQ(sound.channel, -1);
    EXPECT_EQ(sound.UpdateState(), -1);
}

TEST_F(Mixer, BadSongBytesNeverCrashTheMixer) {
    const std::string good = MakeMidi(3);
    std::string noise(600, 0);
    std::mt19937 random(11);
    for (char& c : noise)
        c = static_cast<char>(random());
    std::vector<std::string> cases = {"", "MThd", noise, good.substr(0, 14) + noise};
    // Cut in the track header, in the tempo event, in a note, before the end of the track.
    for (size_t length : {size_t(24), size_t(27), size_t(36), good.size() - 1})
        cases.push_back(good.substr(0, length));
    std::string badLengths = good;
    badLengths[21] = '\x7f'; // the track claims far more bytes than there are
    cases.push_back(badLengths);
    for (const std::string& bytes : cases) {
        FMMusic music(static_cast<int>(bytes.size()), bytes.data());
        device.PlaySong(music.handle);
        Render(0.1);
        device.StopSong(music.handle);
    }
    EXPECT_EQ(FMMusic(0, nullptr).handle, 0);
    EXPECT_EQ(FMMusic(static_cast<int>(noise.size()), noise.data()).handle, 0);
}

TEST_F(Mixer, RestartsAfterCloseAndForgetsOldHandles) {
    SampleHandle before = Load({kRate, 1, 16, false, 0.2});
    CloseSound();
    InitSound();
    EXPECT_EQ(device.PlaySound(kFreeChannel, before), -1);
    device.FreeSample(before);
    SampleHandle after = Load({kRate, 1, 16, false, 0.2});
    EXPECT_NE(after, before);
    EXPECT_EQ(device.PlaySound(kFreeChannel, after), 0);
    EXPECT_GT(ChannelRms(Render(0.1), 0, 0.02, 0.1, kRate), 0.1);
}

TEST(SoundOutput, StartsWithOrWithoutASoundCard) {
    for (auto output : {OpenALSoundDevice::Output::SpeakersOrSilent, OpenALSoundDevice::Output::Silent}) {
        OpenALSoundDevice device(output);
        SoundDevice* previous = SetSoundDevice(&device);
        InitSound();
        EXPECT_TRUE(device.IsOpen());
        std::string wav = MakeWav({kRate, 1, 16, false, 0.05});
        FMSample sample(static_cast<int>(wav.size()), wav.data());
        FMSound sound(-1, &sample);
        sound.Play();
        EXPECT_EQ(sound.UpdateState(), 0);
        // The silent output keeps time from frame to frame, so a one-shot ends there too.
        for (int i = 0; i < 50 && sound.UpdateState() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            UpdateSound3D();
        }
        EXPECT_EQ(sound.UpdateState(), -2);
        CloseSound();
        SetSoundDevice(previous);
    }
}

} // namespace
