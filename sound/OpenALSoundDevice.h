// The real sound device over OpenAL Soft: a fixed pool of channels (one
// source each), samples decoded by libsndfile, songs rendered by FluidSynth
// into streaming sources. The synthesisers songs play on (each with the sound
// font loaded) are kept until Close and lent to the songs that play, so a
// scene's song does not load the sound font again. Without an audio device it mixes into an OpenAL
// loopback device whose output is discarded, or that tests render by hand.
// OpenAL's current context is process-wide, so only one device is open at a
// time. Needs OpenAL Soft (ALC_SOFT_loopback), sound/WaveDecoder.h, sound/MidiSong.h,
// sound/MidiSynth.h.
#pragma once

#include "sound/SoundDevice.h"

#include <AL/alc.h>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class MidiSynth;

class OpenALSoundDevice : public SoundDevice {
  public:
    enum class Output {
        SpeakersOrSilent, // the default audio device, else the silent output
        Silent,           // loopback, mixed each Update3D for the time passed, output dropped
        Manual,           // loopback, mixed only by Render (tests, benchmarks)
    };

    explicit OpenALSoundDevice(Output output = Output::SpeakersOrSilent);
    ~OpenALSoundDevice() override;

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

    // Loopback outputs only: mixes frames of interleaved stereo floats into out.
    bool Render(float* out, int frames);
    bool IsOpen() const { return context != nullptr; }
    bool IsSilent() const { return loopback; }
    int GetChannelCount() const { return static_cast<int>(channels.size()); }
    int GetMixRate() const { return mixRate; }

  private:
    struct Sample {
        unsigned buffer = 0; // 0: the data could not be decoded; never plays
        unsigned mode = 0;
        int nativeRate = 44100;
        int frequency = 44100;
        int volume = 255;
        int pan = 128;
        int priority = 128;
        float minDistance = 1.0f;
        float maxDistance = 1000000000.0f;
    };
    struct Channel {
        unsigned source = 0;
        SampleHandle sample = 0;
        int priority = 0;
        int volume = 255;
        bool is3D = false;
        bool heldForPosition = false; // a 3D start stays silent until it has a position
    };
    struct Song;

    void OpenDevice(); // the speakers (when wanted) or else the loopback; sets device and context
    Sample* FindSample(SampleHandle sample);
    Channel* FindChannel(int channel);
    int ChooseFreeChannel(int priority);
    void ApplyGain(Channel& channel);
    void ApplyDistances(const Channel& channel, const Sample& sample);
    void StreamSongs(); // caller holds songMutex
    void StreamSong(Song& song);
    std::unique_ptr<MidiSynth> LendSynth(); // caller holds songMutex
    void StartSong(Song& song);
    void HaltSong(Song& song);
    void DeleteSong(Song& song);
    void RenderChunks(float* out, int frames);
    void StreamerLoop();

    Output output;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int mixRate = 44100;
    int hardwareChannels = 16;
    int sfxMasterVolume = 255;
    std::vector<Channel> channels;
    std::map<SampleHandle, Sample> samples;
    int nextHandle = 1;
    std::chrono::steady_clock::time_point lastMix;
    std::vector<float> discard;

    std::mutex songMutex; // songs are streamed from a thread on a real output
    std::map<SongHandle, std::unique_ptr<Song>> songs;
    std::vector<std::unique_ptr<MidiSynth>> spareSynths; // not lent to a playing song; none without songs
    std::thread streamer;
    std::atomic<bool> stopStreamer{false};
};
