// SoundFixtures.cpp — WAV and MIDI bytes for sound tests and measurements of
// rendered audio, with a small radix-2 FFT for the spectra.
#include "support/SoundFixtures.h"

#include <algorithm>
#include <cmath>
#include <complex>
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

std::vector<float> ChannelOf(const std::vector<float>& stereo, int channel) {
    std::vector<float> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = stereo[2 * i + size_t(channel)];
    return mono;
}

std::vector<double> WindowRms(const std::vector<float>& mono, size_t window) {
    std::vector<double> levels;
    for (size_t start = 0; window > 0 && start + window <= mono.size(); start += window) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i)
            sum += double(mono[i]) * mono[i];
        levels.push_back(std::sqrt(sum / double(window)));
    }
    return levels;
}

namespace {

void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / double(length));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k, w *= step) {
                std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
}

} // namespace

std::vector<double> PowerSpectrum(const std::vector<float>& mono, size_t size) {
    std::vector<double> power(size / 2 + 1, 0.0), window(size);
    for (size_t i = 0; i < size; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(size));
    int frames = 0;
    std::vector<std::complex<double>> buffer(size);
    for (size_t start = 0; start + size <= mono.size(); start += size / 2, ++frames) {
        for (size_t i = 0; i < size; ++i)
            buffer[i] = window[i] * mono[start + i];
        Fft(buffer);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(buffer[k]);
    }
    for (double& p : power)
        p /= std::max(frames, 1);
    return power;
}

double BandPower(const std::vector<double>& spectrum, int rate, double from, double to) {
    const double binWidth = double(rate) / double(2 * (spectrum.size() - 1));
    double sum = 0.0;
    for (size_t k = 0; k < spectrum.size(); ++k) {
        double f = double(k) * binWidth;
        if (f >= from && f < to) sum += spectrum[k];
    }
    return sum;
}

LoopJoin MeasureLoopJoin(const std::vector<float>& loop, int rate) {
    LoopJoin join;
    const size_t n = loop.size(), window = size_t(rate / 20), order = 24;
    if (n < 2 * window) return join;
    auto at = [&](long i) { return double(loop[size_t((i % long(n) + long(n)) % long(n))]); };

    // Linear prediction of order 24 from the loop's circular autocorrelation (Levinson).
    std::vector<double> r(order + 1, 0.0), a(order + 1, 0.0), previous;
    for (size_t k = 0; k <= order; ++k)
        for (size_t i = 0; i < n; ++i)
            r[k] += at(long(i)) * at(long(i + k));
    double error = r[0] * (1.0 + 1e-9);
    a[0] = 1.0;
    for (size_t m = 1; m <= order && error > 0; ++m) {
        double acc = r[m];
        for (size_t k = 1; k < m; ++k)
            acc += a[k] * r[m - k];
        double reflection = -acc / error;
        previous = a;
        for (size_t k = 1; k < m; ++k)
            a[k] = previous[k] + reflection * previous[m - k];
        a[m] = reflection;
        error *= 1.0 - reflection * reflection;
    }
    std::vector<double> residual(n);
    for (size_t i = 0; i < n; ++i) {
        double e = at(long(i));
        for (size_t k = 1; k <= order; ++k)
            e += a[k] * at(long(i) - long(k));
        residual[i] = std::abs(e);
    }
    for (size_t i = 0; i < 8; ++i)
        join.surprise = std::max(join.surprise, residual[i]);
    std::sort(residual.begin(), residual.end());
    join.usualSurprise = residual[residual.size() * 999 / 1000];

    auto db = [](double level) { return 20.0 * std::log10(std::max(level, 1e-12)); };
    std::vector<double> level = WindowRms(loop, window), changes;
    for (size_t i = 0; i + 1 < level.size(); ++i)
        changes.push_back(std::abs(db(level[i + 1]) - db(level[i])));
    std::sort(changes.begin(), changes.end());
    std::vector<float> last(loop.end() - long(window), loop.end());
    join.levelChange = std::abs(db(WindowRms(last, window)[0]) - db(level.front()));
    join.usualLevelChange = changes[changes.size() * 9 / 10];
    return join;
}
