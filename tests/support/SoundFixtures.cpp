// SoundFixtures.cpp — WAV and MIDI bytes for sound tests and measurements of
// rendered audio.
#include "support/SoundFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

void Put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void PutBigEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

std::string MakeWav(const WavSpec& spec) {
    const int frames = static_cast<int>(spec.seconds * spec.rate);
    const int bytesPerSample = spec.bits / 8;
    std::string data;
    for (int i = 0; i < frames; ++i) {
        double v = spec.amplitude * std::sin(2.0 * M_PI * spec.frequency * i / spec.rate);
        for (int c = 0; c < spec.channels; ++c) {
            if (spec.floatData) {
                float f = static_cast<float>(v);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                Put(data, bits, 4);
            } else if (spec.bits == 8) {
                Put(data, static_cast<uint32_t>(std::lround(128 + v * 127)), 1);
            } else {
                double scale = std::ldexp(1.0, spec.bits - 1) - 1;
                Put(data, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * scale))),
                    bytesPerSample);
            }
        }
    }
    std::string wav = "RIFF";
    Put(wav, static_cast<uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    Put(wav, 16, 4);
    Put(wav, spec.floatData ? 3 : 1, 2);
    Put(wav, spec.channels, 2);
    Put(wav, spec.rate, 4);
    Put(wav, spec.rate * spec.channels * bytesPerSample, 4);
    Put(wav, spec.channels * bytesPerSample, 2);
    Put(wav, spec.bits, 2);
    wav += "data";
    Put(wav, static_cast<uint32_t>(data.size()), 4);
    return wav + data;
}

std::string MakeMidi(int notes) {
    std::string track;
    track += std::string("\x00\xff\x51\x03\x07\xa1\x20", 7); // tempo 500000 us per beat
    track += std::string("\x00\xc0\x00", 3);                 // piano
    const int pitches[] = {60, 64, 67, 72};
    for (int i = 0; i < notes; ++i) {
        char pitch = static_cast<char>(pitches[i % 4]);
        track += std::string("\x00\x90", 2) + pitch + '\x64'; // note on at once
        track += std::string("\x60\x80", 2) + pitch + '\x40'; // note off 96 ticks later
    }
    track += std::string("\x00\xff\x2f\x00", 4);
    std::string midi = "MThd";
    PutBigEndian(midi, 6, 4);
    PutBigEndian(midi, 0, 2);  // format 0
    PutBigEndian(midi, 1, 2);  // one track
    PutBigEndian(midi, 96, 2); // ticks per beat
    midi += "MTrk";
    PutBigEndian(midi, static_cast<uint32_t>(track.size()), 4);
    return midi + track;
}

double ChannelRms(const std::vector<float>& stereo, int channel, double from, double to, int rate) {
    size_t begin = static_cast<size_t>(from * rate), end = static_cast<size_t>(to * rate);
    end = std::min(end, stereo.size() / 2);
    if (begin >= end) return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return std::sqrt(sum / double(end - begin));
}

double ChannelPitch(const std::vector<float>& stereo, int channel, double from, double to, int rate) {
    size_t begin = static_cast<size_t>(from * rate), end = static_cast<size_t>(to * rate);
    end = std::min(end, stereo.size() / 2);
    long first = -1, last = -1, crossings = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        if (stereo[2 * (i - 1) + channel] < 0.0f && stereo[2 * i + channel] >= 0.0f) {
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return double(crossings - 1) * rate / double(last - first);
}
