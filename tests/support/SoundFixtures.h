// SoundFixtures.h — sound data made by tests: WAV files of a sine tone in any
// PCM width, small standard MIDI files, and measurements of rendered audio
// (level per channel, pitch, levels over time, averaged power spectra).
// Needs nothing.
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

// One channel (0 left, 1 right) of interleaved stereo.
std::vector<float> ChannelOf(const std::vector<float>& stereo, int channel);

// Root mean square of each run of `window` samples (a last, shorter run is dropped).
std::vector<double> WindowRms(const std::vector<float>& mono, size_t window);

// Power spectrum averaged over Hann windows of `size` samples (a power of two) that
// overlap by half; bin k stands for k * rate / size Hz, bins 0 to size / 2.
std::vector<double> PowerSpectrum(const std::vector<float>& mono, size_t size);

// Sum of the spectrum's bins from one frequency up to (not including) another.
double BandPower(const std::vector<double>& spectrum, int rate, double from, double to);

// How the join of a loop, from its last sample back to its first, compares with every
// other moment of it. A step or a jump of phase is what a linear predictor of the sound
// (fitted to the whole loop) cannot foresee: its largest error on the first samples after
// the join is set against the 99.9th percentile of its errors everywhere. The change of
// level from the last 50 ms to the first is set against the 90th percentile of changes
// between neighbouring 50 ms (in dB).
struct LoopJoin {
    double surprise = 0, usualSurprise = 0;
    double levelChange = 0, usualLevelChange = 0;
};
LoopJoin MeasureLoopJoin(const std::vector<float>& loop, int rate);
