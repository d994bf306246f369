// The OpenAL Soft sound device: channel pool with priorities and stealing,
// 2D samples panned around the listener's head, 3D samples attenuated by
// inverse distance clamped between their min and max distance with Doppler
// from velocities, and songs streamed from FluidSynth. Positions arrive
// left-handed (z negated) and are turned back to OpenAL's right-handed space
// here, and only here. Opening the output keeps the libraries' complaints about
// missing devices off standard error unless the sound debug variable asks for them;
// falling back to silence says so in one line.
#define AL_ALEXT_PROTOTYPES
#include "sound/OpenALSoundDevice.h"

#include "platform/StandardErrorMute.h"
#include "sound/MidiSong.h"
#include "sound/MidiSynth.h"
#include "sound/SoundDiagnostics.h"
#include "sound/WaveDecoder.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSongBuffers = 4;
constexpr int kSongBufferFrames = 2048;
constexpr int kRenderChunkFrames = 512;
constexpr float kVersion = 3.5f;

float Gain255(int value) {
    return std::clamp(value, 0, 255) / 255.0f;
}

void SetVector(ALuint source, ALenum what, const M3Vector& v) {
    alSource3f(source, what, v.x, v.y, -v.z);
}

} // namespace

struct OpenALSoundDevice::Song {
    std::unique_ptr<MidiSong> midi;
    ALuint source = 0;
    ALuint buffers[kSongBuffers] = {};
    bool playing = false;
    std::vector<int16_t> pcm = std::vector<int16_t>(2 * kSongBufferFrames);
};

OpenALSoundDevice::OpenALSoundDevice(Output output) : output(output) {}

OpenALSoundDevice::~OpenALSoundDevice() {
    Close();
}

float OpenALSoundDevice::GetVersion() {
    return kVersion;
}

// Output and driver choices only exist to keep the start-up sequence: the
// device always takes the system's default output.
bool OpenALSoundDevice::SetOutput(int) {
    return !IsOpen();
}
bool OpenALSoundDevice::SetDriver(int) {
    return !IsOpen();
}

int OpenALSoundDevice::GetNumHardwareChannels() {
    return hardwareChannels;
}

bool OpenALSoundDevice::SetMinHardwareChannels(int count) {
    if (IsOpen()) return false;
    hardwareChannels = std::clamp(std::max(hardwareChannels, count), 16, 224);
    return true;
}

// No effect sends: the demo uses no effects, and each of the context's voices would
// keep filter state for two of them (most of a megabyte in all).
void OpenALSoundDevice::OpenDevice() {
    if (output == Output::SpeakersOrSilent) {
        device = alcOpenDevice(nullptr);
        if (device) {
            const ALCint attributes[] = {ALC_FREQUENCY, mixRate, ALC_MAX_AUXILIARY_SENDS, 0, 0};
            context = alcCreateContext(device, attributes);
            if (!context) {
                alcCloseDevice(device);
                device = nullptr;
            }
        }
    }
    if (!context && alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (device && alcIsRenderFormatSupportedSOFT(device, mixRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         ALC_STEREO_SOFT,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT,
                                         ALC_FREQUENCY,
                                         mixRate,
                                         ALC_HRTF_SOFT,
                                         ALC_FALSE,
                                         ALC_MAX_AUXILIARY_SENDS,
                                         0,
                                         0};
            context = alcCreateContext(device, attributes);
        }
        if (!context && device) {
            alcCloseDevice(device);
            device = nullptr;
        }
        loopback = context != nullptr;
    }
}

bool OpenALSoundDevice::Init(int rate, int softwareChannels, unsigned) {
    Close();
    mixRate = std::clamp(rate, 8000, 192000);
    const bool debug = SoundDebugWanted();
    // OpenAL Soft reads its log level once, at its first call.
    if (debug) setenv("ALSOFT_LOGLEVEL", "3", 0);
    {
        // A machine without a sound card makes ALSA, JACK and OpenAL print pages of
        // errors while the device is looked for; none of it helps a player.
        StandardErrorMute mute(!debug);
        OpenDevice();
    }
    if (!context || !alcMakeContextCurrent(context)) {
        Close();
        return false;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    alSpeedOfSound(343.3f);
    const int wanted = std::max(softwareChannels, 0) + hardwareChannels;
    for (int i = 0; i < wanted; ++i) {
        Channel channel;
        alGetError();
        alGenSources(1, &channel.source);
        if (alGetError() != AL_NO_ERROR) break;
        channels.push_back(channel);
    }
    if (channels.empty()) {
        Close();
        return false;
    }
    if (output == Output::SpeakersOrSilent && loopback)
        std::fprintf(stderr,
                     "Brakewater: no sound device could be opened, the demo runs silent (%s=1 says why).\n",
                     kSoundDebugVariable);
    else if (debug && !loopback)
        std::fprintf(stderr, "Brakewater: sound plays on \"%s\".\n",
                     alcGetString(device, ALC_DEVICE_SPECIFIER));
    lastMix = std::chrono::steady_clock::now();
    if (!loopback) {
        stopStreamer = false;
        streamer = std::thread(&OpenALSoundDevice::StreamerLoop, this);
    }
    return true;
}

bool OpenALSoundDevice::SetSfxMasterVolume(int volume) {
    sfxMasterVolume = std::clamp(volume, 0, 255);
    for (Channel& channel : channels)
        ApplyGain(channel);
    return IsOpen();
}

void OpenALSoundDevice::Close() {
    if (streamer.joinable()) {
        stopStreamer = true;
        streamer.join();
    }
    {
        std::lock_guard lock(songMutex);
        for (auto& [handle, song] : songs)
            DeleteSong(*song);
        songs.clear();
        spareSynths.clear();
    }
    for (Channel& channel : channels) {
        alSourceStop(channel.source);
        alSourcei(channel.source, AL_BUFFER, 0);
        alDeleteSources(1, &channel.source);
    }
    channels.clear();
    for (auto& [handle, sample] : samples)
        if (sample.buffer) alDeleteBuffers(1, &sample.buffer);
    samples.clear();
    if (context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    if (device) {
        alcCloseDevice(device);
        device = nullptr;
    }
    loopback = false;
}

// --- samples ---------------------------------------------------------------

OpenALSoundDevice::Sample* OpenALSoundDevice::FindSample(SampleHandle sample) {
    auto it = samples.find(sample);
    return it == samples.end() ? nullptr : &it->second;
}

SampleHandle OpenALSoundDevice::LoadSample(int, const void* data, unsigned mode, int size) {
    if (!IsOpen()) return 0;
    Sample sample;
    sample.mode = mode & ~kSampleFromMemory;
    // Bad bytes still give a handle, a silent one: callers do not check loads.
    DecodedWave wave;
    if (DecodeWave(data, size, (mode & kSampleHardware3D) != 0, wave)) {
        ALenum format = wave.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alGetError();
        alGenBuffers(1, &sample.buffer);
        alBufferData(sample.buffer, format, wave.samples.data(),
                     static_cast<ALsizei>(wave.samples.size() * sizeof(int16_t)), wave.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &sample.buffer);
            sample.buffer = 0;
        }
        sample.nativeRate = sample.frequency = wave.sampleRate;
    }
    SampleHandle handle = nextHandle++;
    samples[handle] = sample;
    return handle;
}

bool OpenALSoundDevice::SetSampleLoopMode(SampleHandle handle, unsigned loopMode) {
    Sample* sample = FindSample(handle);
    if (!sample) return false;
    sample->mode = (sample->mode & ~(kLoopOff | kLoopNormal | kLoopBidi)) |
                   (loopMode & (kLoopOff | kLoopNormal | kLoopBidi));
    return true;
}

unsigned OpenALSoundDevice::GetSampleMode(SampleHandle handle) {
    Sample* sample = FindSample(handle);
    return sample ? sample->mode : 0;
}

bool OpenALSoundDevice::SetSampleDefaults(SampleHandle handle, int frequency, int volume, int pan,
                                          int priority) {
    Sample* sample = FindSample(handle);
    if (!sample) return false;
    if (frequency > 0) sample->frequency = frequency;
    if (volume >= 0) sample->volume = std::min(volume, 255);
    if (pan >= 0) sample->pan = std::min(pan, 255);
    if (priority >= 0) sample->priority = std::min(priority, 255);
    return true;
}

bool OpenALSoundDevice::SetSampleMinMaxDistance(SampleHandle handle, float minDistance, float maxDistance) {
    Sample* sample = FindSample(handle);
    if (!sample || !(minDistance > 0.0f) || !(maxDistance >= minDistance)) return false;
    sample->minDistance = minDistance;
    sample->maxDistance = maxDistance;
    for (const Channel& channel : channels)
        if (channel.sample == handle && channel.is3D) ApplyDistances(channel, *sample);
    return true;
}

void OpenALSoundDevice::FreeSample(SampleHandle handle) {
    Sample* sample = FindSample(handle);
    if (!sample) return;
    for (Channel& channel : channels) {
        if (channel.sample != handle) continue;
        alSourceStop(channel.source);
        alSourcei(channel.source, AL_BUFFER, 0);
        channel.sample = 0;
    }
    if (sample->buffer) alDeleteBuffers(1, &sample->buffer);
    samples.erase(handle);
}

// --- channels --------------------------------------------------------------

OpenALSoundDevice::Channel* OpenALSoundDevice::FindChannel(int channel) {
    if (channel < 0 || channel >= static_cast<int>(channels.size())) return nullptr;
    return &channels[channel];
}

// An idle channel, else the playing one of lowest priority when that is below
// the priority asked for, else -1.
int OpenALSoundDevice::ChooseFreeChannel(int priority) {
    int lowest = -1;
    for (int i = 0; i < static_cast<int>(channels.size()); ++i) {
        if (!IsPlaying(i)) return i;
        if (lowest < 0 || channels[i].priority < channels[lowest].priority) lowest = i;
    }
    return lowest >= 0 && channels[lowest].priority < priority ? lowest : -1;
}

void OpenALSoundDevice::ApplyGain(Channel& channel) {
    float gain = channel.heldForPosition ? 0.0f : Gain255(channel.volume) * Gain255(sfxMasterVolume);
    alSourcef(channel.source, AL_GAIN, gain);
}

void OpenALSoundDevice::ApplyDistances(const Channel& channel, const Sample& sample) {
    alSourcef(channel.source, AL_REFERENCE_DISTANCE, sample.minDistance);
    alSourcef(channel.source, AL_MAX_DISTANCE, sample.maxDistance);
}

int OpenALSoundDevice::PlaySound(int index, SampleHandle handle) {
    Sample* sample = FindSample(handle);
    if (!sample || !sample->buffer) return -1;
    if (index == kFreeChannel) index = ChooseFreeChannel(sample->priority);
    Channel* channel = FindChannel(index);
    if (!channel) return -1;

    ALuint source = channel->source;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(sample->buffer));
    bool looping = (sample->mode & (kLoopNormal | kLoopBidi)) && !(sample->mode & kLoopOff);
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_PITCH,
              static_cast<float>(sample->frequency) / static_cast<float>(sample->nativeRate));
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    channel->sample = handle;
    channel->priority = sample->priority;
    channel->volume = sample->volume;
    channel->is3D = (sample->mode & kSampleHardware3D) != 0;
    if (channel->is3D) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
        ApplyDistances(*channel, *sample);
        channel->heldForPosition = true;
    } else {
        // Pan 0..255 (128 centre) turns a mono sound from hard left to hard right around the head.
        int pan = std::clamp(sample->pan, 0, 255) - 128;
        float angle = static_cast<float>(pan) / (pan < 0 ? 128.0f : 127.0f) * 1.5707964f;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
        channel->heldForPosition = false;
    }
    ApplyGain(*channel);
    alSourcePlay(source);
    return index;
}

bool OpenALSoundDevice::StopSound(int index) {
    Channel* channel = FindChannel(index);
    if (!channel) return false;
    alSourceStop(channel->source);
    return true;
}

bool OpenALSoundDevice::SetVolume(int index, int volume) {
    Channel* channel = FindChannel(index);
    if (!channel) return false;
    channel->volume = std::clamp(volume, 0, 255);
    ApplyGain(*channel);
    return true;
}

bool OpenALSoundDevice::SetPriority(int index, int priority) {
    Channel* channel = FindChannel(index);
    if (!channel) return false;
    channel->priority = std::clamp(priority, 0, 255);
    return true;
}

SampleHandle OpenALSoundDevice::GetCurrentSample(int index) {
    Channel* channel = FindChannel(index);
    return channel ? channel->sample : 0;
}

bool OpenALSoundDevice::IsPlaying(int index) {
    Channel* channel = FindChannel(index);
    if (!channel) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool OpenALSoundDevice::SetChannel3DAttributes(int index, const M3Vector& position,
                                               const M3Vector& velocity) {
    Channel* channel = FindChannel(index);
    if (!channel || !channel->is3D) return false;
    SetVector(channel->source, AL_POSITION, position);
    SetVector(channel->source, AL_VELOCITY, velocity);
    if (channel->heldForPosition) {
        channel->heldForPosition = false;
        ApplyGain(*channel);
    }
    return true;
}

void OpenALSoundDevice::SetListenerAttributes(const M3Vector& position, const M3Vector& velocity,
                                              const M3Vector& forward, const M3Vector& top) {
    if (!IsOpen()) return;
    alListener3f(AL_POSITION, position.x, position.y, -position.z);
    alListener3f(AL_VELOCITY, velocity.x, velocity.y, -velocity.z);
    const ALfloat orientation[] = {forward.x, forward.y, -forward.z, top.x, top.y, -top.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenALSoundDevice::Update3D() {
    for (Channel& channel : channels) {
        if (!channel.heldForPosition) continue;
        channel.heldForPosition = false;
        ApplyGain(channel);
    }
    // The silent output only moves on when mixed: mix the time that passed,
    // so one-shots end and songs advance as they would on speakers.
    if (loopback && output != Output::Manual) {
        auto now = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(now - lastMix).count();
        lastMix = now;
        int frames = static_cast<int>(std::min(seconds, 0.25) * mixRate);
        if (frames > 0) {
            discard.resize(2 * static_cast<size_t>(frames));
            RenderChunks(discard.data(), frames);
        }
    }
}

// --- mixing and songs --------------------------------------------------------

bool OpenALSoundDevice::Render(float* out, int frames) {
    if (!loopback || !out || frames < 0) return false;
    RenderChunks(out, frames);
    return true;
}

void OpenALSoundDevice::RenderChunks(float* out, int frames) {
    for (int done = 0; done < frames;) {
        int n = std::min(kRenderChunkFrames, frames - done);
        {
            std::lock_guard lock(songMutex);
            StreamSongs();
        }
        alcRenderSamplesSOFT(device, out + 2 * static_cast<size_t>(done), n);
        done += n;
    }
}

void OpenALSoundDevice::StreamerLoop() {
    while (!stopStreamer) {
        {
            std::lock_guard lock(songMutex);
            StreamSongs();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void OpenALSoundDevice::StreamSongs() {
    for (auto& [handle, song] : songs)
        if (song->playing) StreamSong(*song);
}

void OpenALSoundDevice::StreamSong(Song& song) {
    ALint processed = 0;
    alGetSourcei(song.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(song.source, 1, &buffer);
        song.midi->Render(song.pcm.data(), kSongBufferFrames);
        alBufferData(buffer, AL_FORMAT_STEREO16, song.pcm.data(),
                     static_cast<ALsizei>(song.pcm.size() * sizeof(int16_t)), mixRate);
        alSourceQueueBuffers(song.source, 1, &buffer);
    }
    // A stream that ran dry (a long stall of the caller) starts again.
    ALint state = AL_STOPPED;
    alGetSourcei(song.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(song.source);
}

std::unique_ptr<MidiSynth> OpenALSoundDevice::LendSynth() {
    while (!spareSynths.empty()) {
        std::unique_ptr<MidiSynth> synth = std::move(spareSynths.back());
        spareSynths.pop_back();
        if (synth->SampleRate() == mixRate) return synth;
    }
    return MidiSynth::Create(mixRate);
}

void OpenALSoundDevice::StartSong(Song& song) {
    HaltSong(song);
    song.midi->Play(LendSynth());
    for (ALuint buffer : song.buffers) {
        song.midi->Render(song.pcm.data(), kSongBufferFrames);
        alBufferData(buffer, AL_FORMAT_STEREO16, song.pcm.data(),
                     static_cast<ALsizei>(song.pcm.size() * sizeof(int16_t)), mixRate);
    }
    alSourceQueueBuffers(song.source, kSongBuffers, song.buffers);
    alSourcePlay(song.source);
    song.playing = true;
}

void OpenALSoundDevice::HaltSong(Song& song) {
    alSourceStop(song.source);
    alSourcei(song.source, AL_BUFFER, 0); // unqueues every buffer
    song.playing = false;
    if (std::unique_ptr<MidiSynth> synth = song.midi->Stop()) spareSynths.push_back(std::move(synth));
}

void OpenALSoundDevice::DeleteSong(Song& song) {
    HaltSong(song);
    alDeleteSources(1, &song.source);
    alDeleteBuffers(kSongBuffers, song.buffers);
}

SongHandle OpenALSoundDevice::LoadSong(const void* data, int size) {
    if (!IsOpen()) return 0;
    auto song = std::make_unique<Song>();
    song->midi = MidiSong::Load(data, size);
    if (!song->midi) return 0;
    alGetError();
    alGenSources(1, &song->source);
    if (alGetError() != AL_NO_ERROR) return 0;
    alGenBuffers(kSongBuffers, song->buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &song->source);
        return 0;
    }
    alSourcei(song->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(song->source, AL_ROLLOFF_FACTOR, 0.0f);
    alSource3f(song->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    std::lock_guard lock(songMutex);
    SongHandle handle = nextHandle++;
    songs[handle] = std::move(song);
    return handle;
}

bool OpenALSoundDevice::SetSongMasterVolume(SongHandle handle, int volume) {
    std::lock_guard lock(songMutex);
    auto it = songs.find(handle);
    if (it == songs.end()) return false;
    alSourcef(it->second->source, AL_GAIN, Gain255(volume));
    return true;
}

bool OpenALSoundDevice::PlaySong(SongHandle handle) {
    std::unique_lock lock(songMutex);
    auto it = songs.find(handle);
    if (it == songs.end()) return false;
    // A song holds a synthesiser only while it plays. Making a new one loads the sound
    // font, which must not hold up the streaming of songs already playing.
    if (!it->second->playing && spareSynths.empty()) {
        lock.unlock();
        std::unique_ptr<MidiSynth> synth = MidiSynth::Create(mixRate);
        lock.lock();
        if (synth) spareSynths.push_back(std::move(synth));
        it = songs.find(handle);
        if (it == songs.end()) return false;
    }
    StartSong(*it->second);
    return true;
}

bool OpenALSoundDevice::StopSong(SongHandle handle) {
    std::lock_guard lock(songMutex);
    auto it = songs.find(handle);
    if (it == songs.end()) return false;
    HaltSong(*it->second);
    return true;
}

bool OpenALSoundDevice::FreeSong(SongHandle handle) {
    std::lock_guard lock(songMutex);
    auto it = songs.find(handle);
    if (it == songs.end()) return false;
    DeleteSong(*it->second);
    songs.erase(it);
    // With no song left to lend them to, the synthesisers' sound fonts (megabytes
    // each) would only sit in memory: the intro frees its song long before its
    // busiest frames. The next song loads the font again.
    if (songs.empty()) spareSynths.clear();
    return true;
}
