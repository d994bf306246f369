// sound_fuzz.cpp — libFuzzer target: arbitrary bytes as a sample (2D and 3D)
// and as a song on the real sound layer over a loopback output, played and
// mixed for a moment. Nothing may crash or read outside the bytes, neither in
// the caller nor in the mixing (ASan/UBSan watch).
#include "sound/OpenALSoundDevice.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > (1u << 20)) return 0;
    static OpenALSoundDevice* device = [] {
        auto* d = new OpenALSoundDevice(OpenALSoundDevice::Output::Manual);
        d->Init(44100, 16, 0);
        return d;
    }();
    static std::vector<float> out(2 * 1024);
    const int n = static_cast<int>(size);
    SampleHandle flat = device->LoadSample(kFreeChannel, bytes, kSample2D | kSampleFromMemory, n);
    SampleHandle spatial = device->LoadSample(kFreeChannel, bytes, kSampleHardware3D | kSampleFromMemory, n);
    device->SetSampleLoopMode(spatial, kLoopNormal);
    device->PlaySound(kFreeChannel, flat);
    int channel = device->PlaySound(kFreeChannel, spatial);
    device->SetChannel3DAttributes(channel, M3Vector(1, 2, 3), M3Vector(0, 0, 1));
    SongHandle song = device->LoadSong(bytes, n);
    device->PlaySong(song);
    device->Update3D();
    device->Render(out.data(), 1024);
    device->FreeSong(song);
    device->FreeSample(flat);
    device->FreeSample(spatial);
    return 0;
}
