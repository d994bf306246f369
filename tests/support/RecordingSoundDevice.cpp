// The recording sound device: every call becomes one line of text in calls.
#include "support/RecordingSoundDevice.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string Vec(const M3Vector& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

} // namespace

std::vector<int> RecordingSoundDevice::PlayingChannels() const {
    std::vector<int> channels;
    for (const auto& [channel, on] : playing)
        if (on) channels.push_back(channel);
    return channels;
}

std::vector<std::string> RecordingSoundDevice::Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

void RecordingSoundDevice::Record(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls.emplace_back(text);
}

float RecordingSoundDevice::GetVersion() {
    Record("GetVersion()");
    return version;
}

bool RecordingSoundDevice::SetOutput(int output) {
    Record("SetOutput(%d)", output);
    return true;
}

bool RecordingSoundDevice::SetDriver(int driver) {
    Record("SetDriver(%d)", driver);
    return true;
}

int RecordingSoundDevice::GetNumHardwareChannels() {
    Record("GetNumHardwareChannels()");
    return hardwareChannels;
}

bool RecordingSoundDevice::SetMinHardwareChannels(int count) {
    Record("SetMinHardwareChannels(%d)", count);
    return true;
}

bool RecordingSoundDevice::Init(int mixRate, int softwareChannels, unsigned flags) {
    Record("Init(%d, %d, %u)", mixRate, softwareChannels, flags);
    return initSucceeds;
}

bool RecordingSoundDevice::SetSfxMasterVolume(int volume) {
    Record("SetSfxMasterVolume(%d)", volume);
    return true;
}

void RecordingSoundDevice::Close() {
    Record("Close()");
}

SampleHandle RecordingSoundDevice::LoadSample(int index, const void*, unsigned mode, int size) {
    Record("LoadSample(%d, 0x%x, %d)", index, mode, size);
    sampleModes[nextHandle] = mode;
    liveSamples.insert(nextHandle);
    return nextHandle++;
}

bool RecordingSoundDevice::SetSampleLoopMode(SampleHandle sample, unsigned loopMode) {
    Record("SetSampleLoopMode(%d, %u)", sample, loopMode);
    sampleModes[sample] = (sampleModes[sample] & ~(kLoopOff | kLoopNormal | kLoopBidi)) | loopMode;
    return true;
}

unsigned RecordingSoundDevice::GetSampleMode(SampleHandle sample) {
    Record("GetSampleMode(%d)", sample);
    auto it = sampleModes.find(sample);
    return it == sampleModes.end() ? 0 : it->second;
}

bool RecordingSoundDevice::SetSampleDefaults(SampleHandle sample, int frequency, int volume, int pan,
                                             int priority) {
    Record("SetSampleDefaults(%d, %d, %d, %d, %d)", sample, frequency, volume, pan, priority);
    return true;
}

bool RecordingSoundDevice::SetSampleMinMaxDistance(SampleHandle sample, float minDistance,
                                                   float maxDistance) {
    Record("SetSampleMinMaxDistance(%d, %g, %g)", sample, minDistance, maxDistance);
    sampleDistances[sample] = {minDistance, maxDistance};
    return true;
}

void RecordingSoundDevice::FreeSample(SampleHandle sample) {
    Record("FreeSample(%d)", sample);
    liveSamples.erase(sample);
}

int RecordingSoundDevice::PlaySound(int channel, SampleHandle sample) {
    Record("PlaySound(%d, %d)", channel, sample);
    if (playFails) return -1;
    if (channel == kFreeChannel) channel = nextChannel++;
    currentSample[channel] = sample;
    playing[channel] = true;
    return channel;
}

bool RecordingSoundDevice::StopSound(int channel) {
    Record("StopSound(%d)", channel);
    playing[channel] = false;
    return true;
}

bool RecordingSoundDevice::SetVolume(int channel, int volume) {
    Record("SetVolume(%d, %d)", channel, volume);
    volumes[channel] = volume;
    return true;
}

bool RecordingSoundDevice::SetPriority(int channel, int priority) {
    Record("SetPriority(%d, %d)", channel, priority);
    return true;
}

SampleHandle RecordingSoundDevice::GetCurrentSample(int channel) {
    Record("GetCurrentSample(%d)", channel);
    auto it = currentSample.find(channel);
    return it == currentSample.end() ? 0 : it->second;
}

bool RecordingSoundDevice::IsPlaying(int channel) {
    Record("IsPlaying(%d)", channel);
    auto it = playing.find(channel);
    return it != playing.end() && it->second;
}

bool RecordingSoundDevice::SetChannel3DAttributes(int channel, const M3Vector& position,
                                                  const M3Vector& velocity) {
    Record("SetChannel3DAttributes(%d, %s, %s)", channel, Vec(position).c_str(), Vec(velocity).c_str());
    return true;
}

void RecordingSoundDevice::SetListenerAttributes(const M3Vector& position, const M3Vector& velocity,
                                                 const M3Vector& forward, const M3Vector& top) {
    Record("SetListenerAttributes(%s, %s, %s, %s)", Vec(position).c_str(), Vec(velocity).c_str(),
           Vec(forward).c_str(), Vec(top).c_str());
}

void RecordingSoundDevice::Update3D() {
    Record("Update3D()");
}

SongHandle RecordingSoundDevice::LoadSong(const void*, int size) {
    Record("LoadSong(%d)", size);
    liveSongs.insert(nextHandle);
    return nextHandle++;
}

bool RecordingSoundDevice::SetSongMasterVolume(SongHandle song, int volume) {
    Record("SetSongMasterVolume(%d, %d)", song, volume);
    songVolumes[song] = volume;
    return true;
}

bool RecordingSoundDevice::PlaySong(SongHandle song) {
    Record("PlaySong(%d)", song);
    playingSongs.insert(song);
    return true;
}

bool RecordingSoundDevice::StopSong(SongHandle song) {
    Record("StopSong(%d)", song);
    playingSongs.erase(song);
    return true;
}

bool RecordingSoundDevice::FreeSong(SongHandle song) {
    Record("FreeSong(%d)", song);
    liveSongs.erase(song);
    return true;
}
