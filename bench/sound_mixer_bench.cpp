// sound_mixer_bench.cpp — what the sound layer costs: mixing one second of
// output with 25 playing channels (20 moving 3D sounds and 5 plain ones), the
// same with the MIDI song streaming, and the per-frame channel updates the
// world makes for 25 sources. Mixing runs on the loopback output, so the
// time measured is the mixer's own work. Needs sound/OpenALSoundDevice.h.
#include "sound/OpenALSoundDevice.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 25;

// A second of a mono 16-bit tone as a WAV file.
std::string ToneWav(double frequency) {
    std::string wav = "RIFF";
    auto put = [&wav](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            wav.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(36 + 2 * kRate, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(kRate, 4), put(2 * kRate, 4), put(2, 2), put(16, 2);
    wav += "data";
    put(2 * kRate, 4);
    for (int i = 0; i < kRate; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * frequency * i / kRate))),
            2);
    return wav;
}

std::string Song() {
    std::string track = std::string("\x00\xff\x51\x03\x07\xa1\x20\x00\xc0\x00", 10);
    for (int i = 0; i < 64; ++i) {
        char pitch = static_cast<char>(48 + (i * 7) % 24);
        track += std::string("\x00\x90", 2) + pitch + '\x64' + std::string("\x30\x80", 2) + pitch + '\x40';
    }
    track += std::string("\x00\xff\x2f\x00", 4);
    std::string midi = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
    for (int s = 24; s >= 0; s -= 8)
        midi.push_back(static_cast<char>(track.size() >> s));
    return midi + track;
}

struct Scene {
    OpenALSoundDevice device{OpenALSoundDevice::Output::Manual};
    std::vector<int> channels;

    Scene() {
        device.Init(kRate, 16, 0);
        std::string wav3D = ToneWav(300), wav2D = ToneWav(500);
        SampleHandle moving =
            device.LoadSample(kFreeChannel, wav3D.data(), kSampleHardware3D | kSampleFromMemory,
                              static_cast<int>(wav3D.size()));
        SampleHandle plain = device.LoadSample(kFreeChannel, wav2D.data(), kSample2D | kSampleFromMemory,
                                               static_cast<int>(wav2D.size()));
        device.SetSampleLoopMode(moving, kLoopNormal);
        device.SetSampleLoopMode(plain, kLoopNormal);
        device.SetSampleMinMaxDistance(moving, 20.0f, 1000000000.0f);
        device.SetListenerAttributes(M3Vector(0, 0, 0), M3Vector(0, 0, 5), M3Vector(0, 0, 1),
                                     M3Vector(0, 1, 0));
        for (int i = 0; i < kChannels; ++i)
            channels.push_back(device.PlaySound(kFreeChannel, i < 20 ? moving : plain));
        MoveSources(0);
    }

    void MoveSources(int frame) {
        for (int i = 0; i < 20; ++i) {
            float a = 0.3f * i + 0.01f * frame;
            device.SetPriority(channels[i], i);
            device.SetChannel3DAttributes(channels[i], M3Vector(100 * std::cos(a), 5, 100 * std::sin(a)),
                                          M3Vector(-std::sin(a), 0, std::cos(a)));
        }
        device.Update3D();
    }
};

void MixOneSecond(benchmark::State& state, bool withSong) {
    Scene scene;
    std::string song = Song();
    if (withSong) {
        SongHandle handle = scene.device.LoadSong(song.data(), static_cast<int>(song.size()));
        scene.device.SetSongMasterVolume(handle, 64);
        scene.device.PlaySong(handle);
    }
    std::vector<float> out(2 * kRate);
    for (auto _ : state) {
        scene.device.Render(out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("one iteration = one rendered second: ms per iteration = thousandths of a core");
}

void BM_Mix25Channels(benchmark::State& state) {
    MixOneSecond(state, false);
}
void BM_Mix25ChannelsAndSong(benchmark::State& state) {
    MixOneSecond(state, true);
}

// The world's per-frame work for 25 playing sources: state, priority, position, commit.
void BM_FrameUpdate25Sources(benchmark::State& state) {
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        for (int channel : scene.channels) {
            benchmark::DoNotOptimize(scene.device.GetCurrentSample(channel));
            benchmark::DoNotOptimize(scene.device.IsPlaying(channel));
        }
        scene.MoveSources(++frame);
    }
}

} // namespace

BENCHMARK(BM_Mix25Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix25ChannelsAndSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameUpdate25Sources)->Unit(benchmark::kMicrosecond);
