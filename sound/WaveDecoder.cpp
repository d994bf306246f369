// WAV decoding from memory through libsndfile's virtual I/O: the reader works
// on the caller's bytes and never reads outside them.
#include "sound/WaveDecoder.h"

#include <algorithm>
#include <cstring>
#include <sndfile.h>

namespace {

struct MemoryFile {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t GetLength(void* user) {
    return static_cast<MemoryFile*>(user)->size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
    if (offset < -base || offset > file->size - base) return -1;
    file->position = base + offset;
    return file->position;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t n = std::clamp<sf_count_t>(count, 0, file->size - file->position);
    if (n > 0) std::memcpy(out, file->data + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t Tell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

// About ten minutes of stereo at 48 kHz; a header claiming more is not trusted.
constexpr size_t kMaxSamples = size_t(60) * 1024 * 1024;

} // namespace

bool DecodeWave(const void* data, int size, bool mixToMono, DecodedWave& wave) {
    wave = DecodedWave();
    if (!data || size <= 0) return false;
    MemoryFile file{static_cast<const unsigned char*>(data), size, 0};
    SF_VIRTUAL_IO io{GetLength, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) return false;
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1000 || info.samplerate > 384000) {
        sf_close(sf);
        return false;
    }
    sf_command(sf, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

    // Read until the data runs out rather than trusting the frame count.
    std::vector<int16_t> samples;
    int16_t chunk[4096 * 2];
    const sf_count_t chunkFrames = 4096;
    while (samples.size() < kMaxSamples) {
        sf_count_t frames = sf_readf_short(sf, chunk, chunkFrames);
        if (frames <= 0) break;
        samples.insert(samples.end(), chunk, chunk + frames * info.channels);
    }
    sf_close(sf);
    if (samples.empty()) return false;

    wave.sampleRate = info.samplerate;
    if (info.channels == 2 && mixToMono) {
        wave.channels = 1;
        wave.samples.resize(samples.size() / 2);
        for (size_t i = 0; i < wave.samples.size(); ++i)
            wave.samples[i] = static_cast<int16_t>((samples[2 * i] + samples[2 * i + 1]) / 2);
    } else {
        wave.channels = info.channels;
        wave.samples = std::move(samples);
    }
    return true;
}
