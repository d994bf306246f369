// A sound device for tests: records every call with its arguments as text,
// e.g. "PlaySound(-1, 1)" or "SetChannel3DAttributes(0, (10, 2, -30), (0, 0, 0))",
// and answers from fields the test can set. Install it with SetSoundDevice.
// Needs sound/SoundDevice.h.
#pragma once

#include "sound/SoundDevice.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class RecordingSoundDevice : public SoundDevice {
  public:
    // Installs itself as the current device; the destructor restores the previous one.
    // (Inline, so the test itself pulls the device switch in from bw_sound.)
    RecordingSoundDevice() : previous(SetSoundDevice(this)) {}
    ~RecordingSoundDevice() override { SetSoundDevice(previous); }

    // What the device reports.
    float version = 3.5f;
    int hardwareChannels = 32;
    bool initSucceeds = true;
    // PlaySound on any free channel hands out channels 0, 1, 2, ... while
    // playFails is false; a given channel is used as it is.
    bool playFails = false;
    int nextChannel = 0;
    std::map<int, SampleHandle> currentSample; // channel → sample last started on it
    std::map<int, bool> playing;               // channel → still playing
    std::map<int, int> volumes;                // channel → volume last set
    std::map<SampleHandle, unsigned> sampleModes;
    std::map<SampleHandle, std::pair<float, float>> sampleDistances; // minimum, maximum
    std::set<SampleHandle> liveSamples;                              // loaded and not yet freed
    std::map<SongHandle, int> songVolumes;
    std::set<SongHandle> liveSongs;    // loaded and not yet freed
    std::set<SongHandle> playingSongs; // started and not stopped since

    // Channels started and not stopped since.
    std::vector<int> PlayingChannels() const;

    std::vector<std::string> calls;
    // The calls recorded since the last Take, which empties the record.
    std::vector<std::string> Take();

    float GetVersion() override;
    bool SetOutput(int output) override;
    bool SetDriver(int driver) override;
    int GetNumHardwareChannels() override;
    bool SetMinHardwareChannels(int count) override;
    bool Init(int mixRate, int softwareChannels, unsigned flags) override;
    bool SetSfxMasterVolume(int volume) override;
    void Close() override;

    SampleHandle LoadSample(int index, const void* data, unsigned mode, int size) override;
    bool SetSampleLoopMode(SampleHandle sample, unsigned loopMode) override;
    unsigned GetSampleMode(SampleHandle sample) override;
    bool SetSampleDefaults(SampleHandle sample, int frequency, int volume, int pan, int priority) override;
    bool SetSampleMinMaxDistance(SampleHandle sample, float minDistance, float maxDistance) override;
    void FreeSample(SampleHandle sample) override;

    int PlaySound(int channel, SampleHandle sample) override;
    bool StopSound(int channel) override;
    bool SetVolume(int channel, int volume) override;
    bool SetPriority(int channel, int priority) override;
    SampleHandle GetCurrentSample(int channel) override;
    bool IsPlaying(int channel) override;
    bool SetChannel3DAttributes(int channel, const M3Vector& position, const M3Vector& velocity) override;

    void SetListenerAttributes(const M3Vector& position, const M3Vector& velocity, const M3Vector& forward,
                               const M3Vector& top) override;
    void Update3D() override;

    SongHandle LoadSong(const void* data, int size) override;
    bool SetSongMasterVolume(SongHandle song, int volume) override;
    bool PlaySong(SongHandle song) override;
    bool StopSong(SongHandle song) override;
    bool FreeSong(SongHandle song) override;

  private:
    void Record(const char* format, ...);
    SoundDevice* previous;
    int nextHandle = 1;
};
