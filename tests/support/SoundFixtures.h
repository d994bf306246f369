// SoundFixtures.h — sound data made by tests: WAV files of a sine tone in any
// PCM width, small standard MIDI files, and measurements of rendered
// interleaved stereo (level per channel, pitch). Needs nothing.
#pragma once

#include <string>
#include <vector>

struct WavSpec {
    int rate = 44100;
    int channels = 1;
    int bits = 16; // 8, 16, 24 or 32 (integer PCM); 32 with floatData for float samples
    bool floatData = false;
    double seconds = 0.5;
    double frequency = 440.0;
    double amplitude = 0.5;
};

// A complete RIFF/WAVE file of a sine tone, the same on every channel.
std::string MakeWav(const WavSpec& spec);

// A format 0 MIDI file at 120 beats per minute: `notes` quarter notes on a
// piano, one after another, then the end of the track.
std::string MakeMidi(int notes);

// Root mean square of one channel (0 left, 1 right) of interleaved stereo
// between two times in seconds.
double ChannelRms(const std::vector<float>& stereo, int channel, double from, double to, int rate);

// The frequency of a tone on one channel from its rising zero crossings.
double ChannelPitch(const std::vector<float>& stereo, int channel, double from, double to, int rate);
