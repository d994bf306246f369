// The sound device layer: one operation per sound call the program makes
// (start-up, samples, channels, 3D listener, songs), behind an abstract class
// so tests can put a recording fake in place of the real mixer.
// Positions, velocities and directions are in the device's left-handed
// coordinates: callers negate z of their right-handed vectors and the device
// converts back once, inside. Needs foundation/M3Vector.h; the real device
// lives in sound/OpenALSoundDevice.h.
#pragma once

#include "foundation/M3Vector.h"

// Handles name loaded samples and songs; 0 is "nothing loaded" and every
// operation on it is a harmless no-op. Handles are never reused.
using SampleHandle = int;
using SongHandle = int;

// Channel number meaning "any free channel" when starting a sound.
constexpr int kFreeChannel = -1;
// Frequency, volume, pan or priority argument that keeps the current value.
constexpr int kKeepValue = -1;

// Sample mode bits, as given when loading and as reported by GetSampleMode.
constexpr unsigned kLoopOff = 0x1;
constexpr unsigned kLoopNormal = 0x2;
constexpr unsigned kLoopBidi = 0x4;
constexpr unsigned kSampleHardware3D = 0x1000;
constexpr unsigned kSample2D = 0x2000;
constexpr unsigned kSampleFromMemory = 0x8000;

class SoundDevice {
  public:
    virtual ~SoundDevice() = default;

    // Start-up and shutdown.
    virtual float GetVersion() = 0;
    virtual bool SetOutput(int output) = 0;
    virtual bool SetDriver(int driver) = 0;
    virtual int GetNumHardwareChannels() = 0;
    virtual bool SetMinHardwareChannels(int count) = 0;
    virtual bool Init(int mixRate, int softwareChannels, unsigned flags) = 0;
    virtual bool SetSfxMasterVolume(int volume) = 0; // 0-255
    virtual void Close() = 0;

    // Samples. LoadSample copies the bytes; index is the sample slot (kFreeChannel: any).
    virtual SampleHandle LoadSample(int index, const void* data, unsigned mode, int size) = 0;
    virtual bool SetSampleLoopMode(SampleHandle sample, unsigned loopMode) = 0;
    virtual unsigned GetSampleMode(SampleHandle sample) = 0;
    // Frequency in Hz, volume 0-255, pan 0 (left) to 255 (right), priority 0-255; kKeepValue keeps one.
    virtual bool SetSampleDefaults(SampleHandle sample, int frequency, int volume, int pan, int priority) = 0;
    virtual bool SetSampleMinMaxDistance(SampleHandle sample, float minDistance, float maxDistance) = 0;
    virtual void FreeSample(SampleHandle sample) = 0;

    // Channels. PlaySound returns the channel used, or -1 when none could be had.
    virtual int PlaySound(int channel, SampleHandle sample) = 0;
    virtual bool StopSound(int channel) = 0;
    virtual bool SetVolume(int channel, int volume) = 0;     // 0-255
    virtual bool SetPriority(int channel, int priority) = 0; // 0-255
    virtual SampleHandle GetCurrentSample(int channel) = 0;
    virtual bool IsPlaying(int channel) = 0;
    virtual bool SetChannel3DAttributes(int channel, const M3Vector& position, const M3Vector& velocity) = 0;

    // Listener and the per-frame commit of 3D changes.
    virtual void SetListenerAttributes(const M3Vector& position, const M3Vector& velocity,
                                       const M3Vector& forward, const M3Vector& top) = 0;
    virtual void Update3D() = 0;

    // Songs (standard MIDI files). LoadSong copies the bytes; songs loop.
    virtual SongHandle LoadSong(const void* data, int size) = 0;
    virtual bool SetSongMasterVolume(SongHandle song, int volume) = 0; // 0-255
    virtual bool PlaySong(SongHandle song) = 0;
    virtual bool StopSong(SongHandle song) = 0;
    virtual bool FreeSong(SongHandle song) = 0;
};

// The process-wide device every sound call goes to. Until replaced it is the
// real mixer (speakers when there are any, else a silent output).
SoundDevice& GetSoundDevice();

// Replaces the current device and returns the previous one (not deleted);
// nullptr puts the real mixer back.
SoundDevice* SetSoundDevice(SoundDevice* device);
