// Decodes a sound file held in memory (WAV in any PCM rate and width, mono or
// stereo; whatever else libsndfile reads) into 16-bit interleaved samples.
// Needs libsndfile.
#pragma once

#include <cstdint>
#include <vector>

struct DecodedWave {
    int channels = 0;   // 1 or 2
    int sampleRate = 0; // frames per second
    std::vector<int16_t> samples;
};

// False for empty, truncated-to-nothing, garbage or unsupported data. With
// mixToMono, stereo data comes back as one channel (3D sounds are mono).
bool DecodeWave(const void* data, int size, bool mixToMono, DecodedWave& wave);
