// sounds_test.cpp — the archive's sounds and song, read back from the built archive:
// every WAV is 16-bit mono PCM of its length, neither silent nor clipped, and joins its
// end to its start without a step; played looping through the real mixer (OpenAL's
// loopback output) each has the character it should (klaxon tones struck twice a second,
// an engine's firing and propeller lines, broadband noise moving slowly); the MIDI file
// is a well-formed largo of the right length that starts with the theme, and renders to
// music without silence beyond its rests, round its loop.
// Needs bw_sound, bw_data, libsndfile and the archive in BW_RUN_DIR.
#include "data/DRZipFile.h"
#include "sound/DRZipFileSound.h"
#include "sound/FMMusic.h"
#include "sound/FMSample.h"
#include "sound/FMSound.h"
#include "sound/OpenALSoundDevice.h"
#include "sound/SoundSystem.h"
#include "support/SoundFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

constexpr int kMixRate = 44100;

std::string ArchivePath() {
    const char* dir = std::getenv("BW_RUN_DIR");
    return std::string(dir ? dir : ".") + "/Brakewater!.dat";
}

std::vector<unsigned char> Entry(const char* name) {
    DRZipFile archive(ArchivePath().c_str());
    if (!archive.OpenEntry(name)) return {};
    std::vector<unsigned char> bytes(archive.entryData, archive.entryData + archive.entrySize);
    archive.CloseEntry(true);
    return bytes;
}

double Db(double level) {
    return 20.0 * std::log10(std::max(level, 1e-12));
}

// --- WAV files through libsndfile ----------------------------------------------------

struct Memory {
    const std::vector<unsigned char>* bytes;
    sf_count_t at = 0;
};

SF_VIRTUAL_IO MemoryIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* m) { return sf_count_t(static_cast<Memory*>(m)->bytes->size()); };
    io.seek = [](sf_count_t offset, int whence, void* m) {
        auto* f = static_cast<Memory*>(m);
        sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? sf_count_t(f->bytes->size()) : 0;
        f->at = std::clamp<sf_count_t>(base + offset, 0, sf_count_t(f->bytes->size()));
        return f->at;
    };
    io.read = [](void* out, sf_count_t count, void* m) {
        auto* f = static_cast<Memory*>(m);
        sf_count_t n = std::clamp<sf_count_t>(count, 0, sf_count_t(f->bytes->size()) - f->at);
        std::memcpy(out, f->bytes->data() + f->at, size_t(n));
        f->at += n;
        return n;
    };
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t(0); };
    io.tell = [](void* m) { return static_cast<Memory*>(m)->at; };
    return io;
}

struct Wave {
    SF_INFO info{};
    std::vector<short> samples;
};

bool ReadWave(const std::vector<unsigned char>& bytes, Wave& wave) {
    Memory memory{&bytes};
    SF_VIRTUAL_IO io = MemoryIo();
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &wave.info, &memory);
    if (!file) return false;
    wave.samples.resize(size_t(wave.info.frames) * size_t(wave.info.channels));
    sf_count_t read = sf_read_short(file, wave.samples.data(), sf_count_t(wave.samples.size()));
    sf_close(file);
    return read == sf_count_t(wave.samples.size());
}

struct SoundCase {
    const char* name;
    int rate;
    double seconds;
};
const SoundCase kSounds[] = {{"alarm.wav", 44100, 2.0},
                             {"motor.wav", 44100, 1.98},
                             {"fire.wav", 44100, 3.0},
                             {"water.wav", 22050, 6.0},
                             {"wind.wav", 22050, 6.0}};

// --- playing through the mixer ---------------------------------------------------------

class Mixer : public ::testing::Test {
  protected:
    OpenALSoundDevice device{OpenALSoundDevice::Output::Manual};
    SoundDevice* previous = nullptr;

    void SetUp() override {
        previous = SetSoundDevice(&device);
        InitSound();
        ASSERT_TRUE(device.IsSilent());
    }
    void TearDown() override {
        CloseSound();
        SetSoundDevice(previous);
    }

    // Plays the archive's sample looping, as the scenes do, and returns the left channel of
    // `seconds` of the mix.
    std::vector<float> PlayLooping(const char* name, double seconds) {
        DRZipFile archive(ArchivePath().c_str());
        std::unique_ptr<FMSample> sample(LoadSample(archive, name));
        EXPECT_TRUE(sample);
        if (!sample) return {};
        device.SetSampleLoopMode(sample->handle, kLoopNormal);
        FMSound sound(-1, sample.get());
        sound.Play();
        EXPECT_GE(sound.channel, 0);
        std::vector<float> stereo(2 * size_t(seconds * kMixRate));
        EXPECT_TRUE(device.Render(stereo.data(), int(stereo.size() / 2)));
        sound.Stop();
        return ChannelOf(stereo, 0);
    }
};

// Strongest bin within `width` Hz of `frequency`, over the median of the bins 15 to 50 Hz
// away on both sides: how far a spectral line stands out of its surroundings.
double LineProminence(const std::vector<double>& spectrum, double frequency, double width = 6.0) {
    const double bin = double(kMixRate) / double(2 * (spectrum.size() - 1));
    double line = 0.0;
    std::vector<double> around;
    for (size_t k = 1; k < spectrum.size(); ++k) {
        double distance = std::abs(double(k) * bin - frequency);
        if (distance <= width) line = std::max(line, spectrum[k]);
        if (distance >= 15.0 && distance <= 50.0) around.push_back(spectrum[k]);
    }
    std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end());
    return line / around[around.size() / 2];
}

// The most any bin between 100 Hz and 4 kHz stands out of its neighbourhood: large for
// tones, small for noise.
double MostProminentLine(const std::vector<double>& spectrum) {
    const double bin = double(kMixRate) / double(2 * (spectrum.size() - 1));
    double most = 0.0;
    for (double f = 100.0; f < 4000.0; f += bin)
        most = std::max(most, LineProminence(spectrum, f, bin / 2));
    return most;
}

// Share of the level's movement (50 ms windows, linear) slower than 1 Hz.
double SlowShareOfLevel(const std::vector<float>& mono) {
    std::vector<double> level = WindowRms(mono, kMixRate / 20);
    double mean = 0.0;
    for (double l : level)
        mean += l / double(level.size());
    double slow = 0.0, all = 0.0;
    const size_t n = level.size();
    for (size_t k = 1; k <= n / 2; ++k) { // plain DFT: a few hundred points
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            re += (level[i] - mean) * std::cos(2.0 * M_PI * double(k * i) / double(n));
            im -= (level[i] - mean) * std::sin(2.0 * M_PI * double(k * i) / double(n));
        }
        double power = re * re + im * im, frequency = double(k) * 20.0 / double(n);
        all += power;
        if (frequency <= 1.0) slow += power;
    }
    return all > 0.0 ? slow / all : 0.0;
}

// Loudest over quietest 250 ms window, in dB.
double LevelRangeDb(const std::vector<float>& mono) {
    std::vector<double> level = WindowRms(mono, kMixRate / 4);
    auto [lo, hi] = std::minmax_element(level.begin(), level.end());
    return Db(*hi) - Db(*lo);
}

// --- MIDI ------------------------------------------------------------------------------

struct MidiEvent {
    long tick;
    int status; // 0xff for metas
    int a, b;   // data bytes, or the meta type in a
    std::vector<unsigned char> meta;
};
struct MidiFile {
    int format = -1, division = 0;
    std::vector<std::vector<MidiEvent>> tracks;
    std::vector<long> ends; // tick of each track's end-of-track event, -1 if missing
};

uint32_t Big(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

bool ParseMidi(const std::vector<unsigned char>& b, MidiFile& midi) {
    if (b.size() < 14 || std::memcmp(b.data(), "MThd", 4) || Big(&b[4], 4) != 6) return false;
    midi.format = int(Big(&b[8], 2));
    const int count = int(Big(&b[10], 2));
    midi.division = int(Big(&b[12], 2));
    size_t at = 14;
    for (int t = 0; t < count; ++t) {
        if (at + 8 > b.size() || std::memcmp(&b[at], "MTrk", 4)) return false;
        const size_t end = at + 8 + Big(&b[at + 4], 4);
        if (end > b.size()) return false;
        at += 8;
        std::vector<MidiEvent> events;
        long tick = 0, endTick = -1;
        int running = 0;
        auto variable = [&]() {
            uint32_t v = 0;
            while (at < end) {
                unsigned char c = b[at++];
                v = (v << 7) | (c & 0x7f);
                if (!(c & 0x80)) break;
            }
            return v;
        };
        while (at < end) {
            tick += long(variable());
            if (at >= end) return false;
            int status = b[at] & 0x80 ? b[at++] : running;
            if (status == 0xff) {
                int type = b[at++];
                uint32_t length = variable();
                if (at + length > end) return false;
                events.push_back({tick, 0xff, type, 0, std::vector<unsigned char>(&b[at], &b[at] + length)});
                at += length;
                if (type == 0x2f) endTick = tick;
            } else if (status == 0xf0 || status == 0xf7) {
                at += variable();
            } else if (status >= 0x80) {
                running = status;
                int size = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;
                if (at + size_t(size) > end) return false;
                events.push_back({tick, status, b[at], size == 2 ? b[at + 1] : 0, {}});
                at += size_t(size);
            } else {
                return false;
            }
        }
        midi.tracks.push_back(std::move(events));
        midi.ends.push_back(endTick);
        at = end;
    }
    return true;
}

// Seconds from the start to `tick`, following the tempo changes of the first track.
double Seconds(const MidiFile& midi, long tick) {
    double seconds = 0.0, microsPerBeat = 500000.0;
    long last = 0;
    for (const MidiEvent& e : midi.tracks[0]) {
        if (e.status != 0xff || e.a != 0x51 || e.tick > tick) continue;
        seconds += double(e.tick - last) * microsPerBeat / 1e6 / midi.division;
        microsPerBeat = Big(e.meta.data(), 3);
        last = e.tick;
    }
    return seconds + double(tick - last) * microsPerBeat / 1e6 / midi.division;
}

} // namespace

TEST(Sounds, EveryWaveIs16BitMonoPcmOfItsLengthNeitherSilentNorClipped) {
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.name);
        Wave wave;
        ASSERT_TRUE(ReadWave(Entry(c.name), wave));
        EXPECT_EQ(wave.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(wave.info.channels, 1);
        EXPECT_EQ(wave.info.samplerate, c.rate);
        EXPECT_NEAR(double(wave.info.frames) / c.rate, c.seconds, 0.01);
        int peak = 0;
        double sum = 0.0;
        for (short s : wave.samples) {
            peak = std::max(peak, std::abs(int(s)));
            sum += double(s) * s;
        }
        double rms = std::sqrt(sum / double(wave.samples.size())) / 32768.0;
        // Loud enough to carry, with headroom: no sample near full scale.
        EXPECT_GT(Db(peak / 32768.0), -8.0);
        EXPECT_LT(Db(peak / 32768.0), -2.0);
        EXPECT_GT(Db(rms), -30.0);
        std::printf("%-10s %d Hz, %.3f s, peak %.1f dBFS, RMS %.1f dBFS\n", c.name, wave.info.samplerate,
                    double(wave.info.frames) / c.rate, Db(peak / 32768.0), Db(rms));
    }
}

// The join from the last sample to the first must look like any other moment of the
// sound: no bigger a step, no bigger a change of level.
TEST(Sounds, EveryLoopJoinsItsEndToItsStartWithoutAStep) {
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.name);
        Wave wave;
        ASSERT_TRUE(ReadWave(Entry(c.name), wave));
        std::vector<float> loop(wave.samples.size());
        for (size_t i = 0; i < loop.size(); ++i)
            loop[i] = float(wave.samples[i]) / 32768.0f;
        LoopJoin join = MeasureLoopJoin(loop, wave.info.samplerate);
        EXPECT_LE(join.surprise, join.usualSurprise);
        EXPECT_LE(join.levelChange, std::max(join.usualLevelChange, 1.0));
    }
}

TEST_F(Mixer, AlarmIsASquareishKlaxonStruckTwiceASecond) {
    std::vector<float> mix = PlayLooping("alarm.wav", 4.0); // two loops
    std::vector<double> spectrum = PowerSpectrum(mix, 8192);
    size_t strongest = size_t(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    double fundamental = double(strongest) * kMixRate / 8192.0;
    EXPECT_GE(fundamental, 400.0);
    EXPECT_LE(fundamental, 500.0);
    // Odd harmonics: the third far above the second, the fifth above the fourth.
    auto around = [&](double f) { return BandPower(spectrum, kMixRate, f - 20.0, f + 20.0); };
    EXPECT_GT(around(3 * fundamental), 30.0 * around(2 * fundamental));
    EXPECT_GT(around(5 * fundamental), 10.0 * around(4 * fundamental));
    // Strikes: rises of the 50 ms level through 18 dB under its loudest, counted round the
    // two loops.
    std::vector<double> level = WindowRms(mix, kMixRate / 20);
    double threshold = *std::max_element(level.begin(), level.end()) * std::pow(10.0, -18.0 / 20.0);
    int strikes = 0;
    for (size_t i = 0; i < level.size(); ++i)
        strikes += level[(i + level.size() - 1) % level.size()] < threshold && level[i] >= threshold;
    EXPECT_EQ(strikes, 8);
    EXPECT_GT(MostProminentLine(spectrum), 100.0);
}

TEST_F(Mixer, MotorDronesWithItsFiringAndPropellerLines) {
    std::vector<float> mix = PlayLooping("motor.wav", 4.0);
    std::vector<double> spectrum = PowerSpectrum(mix, 8192);
    // 14 cylinders at 2000 rpm fire 233 times a second; three blades pass 100 times.
    EXPECT_GT(LineProminence(spectrum, 14 * 2000 / 120.0), 100.0);
    EXPECT_GT(LineProminence(spectrum, 3 * 2000 / 60.0), 100.0);
    double all = BandPower(spectrum, kMixRate, 0, kMixRate / 2);
    EXPECT_GT(BandPower(spectrum, kMixRate, 0, 1000) / all, 0.8);
    // A steady drone: every 50 ms within 2 dB of the average level.
    std::vector<double> level = WindowRms(mix, kMixRate / 20);
    double mean = 0;
    for (double l : level)
        mean += l / double(level.size());
    for (double l : level)
        EXPECT_LT(std::abs(Db(l) - Db(mean)), 2.0);
}

TEST_F(Mixer, FireCracklesOverALowRoar) {
    std::vector<float> mix = PlayLooping("fire.wav", 6.0);
    std::vector<double> spectrum = PowerSpectrum(mix, 8192);
    double all = BandPower(spectrum, kMixRate, 0, kMixRate / 2);
    EXPECT_GT(BandPower(spectrum, kMixRate, 0, 300) / all, 0.5);
    EXPECT_GT(BandPower(spectrum, kMixRate, 2000, 16000) / all, 0.01);
    EXPECT_LT(MostProminentLine(spectrum), 10.0);
    // Crackles: the highs come in sharp bursts, far above their own average level.
    std::vector<float> highs(mix.size());
    for (size_t i = 2; i < mix.size(); ++i)
        highs[i] = mix[i] - 2 * mix[i - 1] + mix[i - 2];
    double peak = 0.0, sum = 0.0;
    for (float h : highs) {
        peak = std::max(peak, double(std::abs(h)));
        sum += double(h) * h;
    }
    EXPECT_GT(peak / std::sqrt(sum / double(highs.size())), 15.0);
}

TEST_F(Mixer, WaterSwellsSlowlyAsLowPassedNoise) {
    std::vector<float> mix = PlayLooping("water.wav", 12.0);
    std::vector<double> spectrum = PowerSpectrum(mix, 8192);
    double all = BandPower(spectrum, kMixRate, 0, kMixRate / 2);
    EXPECT_LT(BandPower(spectrum, kMixRate, 4000, kMixRate / 2) / all, 0.05);
    EXPECT_LT(MostProminentLine(spectrum), 10.0);
    EXPECT_GT(LevelRangeDb(mix), 10.0);
    EXPECT_GT(SlowShareOfLevel(mix), 0.7);
}

TEST_F(Mixer, WindIsBandPassedNoiseWanderingInPitchAndLevel) {
    std::vector<float> mix = PlayLooping("wind.wav", 12.0);
    std::vector<double> spectrum = PowerSpectrum(mix, 8192);
    double all = BandPower(spectrum, kMixRate, 0, kMixRate / 2);
    EXPECT_GT(BandPower(spectrum, kMixRate, 200, 3000) / all, 0.75);
    EXPECT_LT(MostProminentLine(spectrum), 10.0);
    EXPECT_GT(LevelRangeDb(mix), 10.0);
    EXPECT_GT(SlowShareOfLevel(mix), 0.7);
    // The band's centre moves: the balance of its upper and lower half, half a second at
    // a time, swings by more than a factor of two.
    double lowest = 1e9, highest = 0.0;
    const size_t half = kMixRate / 2;
    for (size_t start = 0; start + half <= mix.size(); start += half) {
        std::vector<double> s = PowerSpectrum(
            std::vector<float>(mix.begin() + long(start), mix.begin() + long(start + half)), 4096);
        double balance = BandPower(s, kMixRate, 600, 3000) / BandPower(s, kMixRate, 150, 600);
        lowest = std::min(lowest, balance);
        highest = std::max(highest, balance);
    }
    EXPECT_GT(highest / lowest, 2.0);
}

TEST(Song, IsAFormatOneLargoOfTwoMinutesAndMoreThatOpensWithTheTheme) {
    MidiFile midi;
    ASSERT_TRUE(ParseMidi(Entry("dvorak.mid"), midi));
    EXPECT_EQ(midi.format, 1);
    ASSERT_GE(midi.tracks.size(), 5u);
    EXPECT_GT(midi.division, 0);

    // A largo tempo from the first tick.
    const MidiEvent* tempo = nullptr;
    for (const MidiEvent& e : midi.tracks[0])
        if (e.status == 0xff && e.a == 0x51 && !tempo) tempo = &e;
    ASSERT_TRUE(tempo);
    EXPECT_EQ(tempo->tick, 0);
    double bpm = 60e6 / Big(tempo->meta.data(), 3);
    EXPECT_GE(bpm, 40.0);
    EXPECT_LE(bpm, 60.0);

    // Every track ends together, every note is released by then, and every channel
    // hears "all notes off" at the end, so the loop starts clean.
    const long end = midi.ends[0];
    int notes = 0;
    std::map<int, int> programs; // channel -> program
    std::vector<int> themeKeys;
    for (size_t t = 0; t < midi.tracks.size(); ++t) {
        EXPECT_EQ(midi.ends[t], end) << "track " << t;
        std::map<int, int> held; // channel * 128 + key -> count
        std::vector<int> channelsOff;
        for (const MidiEvent& e : midi.tracks[t]) {
            int kind = e.status & 0xf0, channel = e.status & 0x0f;
            if (kind == 0xc0) programs[channel] = e.a;
            if (kind == 0x90 && e.b > 0) {
                ++notes;
                ++held[channel * 128 + e.a];
                if (programs[channel] == 69) themeKeys.push_back(e.a);
            } else if (kind == 0x80 || (kind == 0x90 && e.b == 0)) {
                --held[channel * 128 + e.a];
            }
            if (kind == 0xb0 && e.a == 123 && e.tick == end) channelsOff.push_back(channel);
        }
        for (auto [key, count] : held)
            EXPECT_EQ(count, 0) << "track " << t << " key " << key % 128;
        if (t > 0) {
            EXPECT_FALSE(channelsOff.empty()) << "track " << t;
        }
    }
    EXPECT_GT(notes, 200);
    double seconds = Seconds(midi, end);
    EXPECT_GE(seconds, 120.0);
    EXPECT_LE(seconds, 180.0);
    std::printf("%zu tracks, %d notes, %.0f beats a minute at the start, %.1f s\n", midi.tracks.size(), notes,
                bpm, seconds);

    // The cor anglais (General MIDI English horn) carries the theme in D-flat major:
    // F A-flat A-flat, F E-flat D-flat, E-flat F A-flat F E-flat.
    const int theme[] = {65, 68, 68, 65, 63, 61, 63, 65, 68, 65, 63};
    ASSERT_GE(themeKeys.size(), std::size(theme));
    EXPECT_TRUE(std::equal(std::begin(theme), std::end(theme), themeKeys.begin()));
    // The strings, brass and woodwinds are there too.
    std::vector<int> used;
    for (auto [channel, program] : programs)
        used.push_back(program);
    for (int wanted : {48, 60, 57, 58, 70, 71})
        EXPECT_NE(std::find(used.begin(), used.end(), wanted), used.end()) << "program " << wanted;
}

TEST_F(Mixer, SongPlaysWithoutSilenceBeyondItsRestsAndLoops) {
    MidiFile midi;
    ASSERT_TRUE(ParseMidi(Entry("dvorak.mid"), midi));
    const double length = Seconds(midi, midi.ends[0]);

    DRZipFile archive(ArchivePath().c_str());
    std::unique_ptr<FMMusic> music(LoadMusic(archive, "dvorak.mid"));
    ASSERT_TRUE(music);
    ASSERT_NE(music->handle, 0);
    device.SetSongMasterVolume(music->handle, 255);
    ASSERT_TRUE(device.PlaySong(music->handle));

    // Render on past the end into the second time round, a second at a time, keeping the
    // level of every 50 ms.
    std::vector<double> level;
    std::vector<float> chunk(2 * kMixRate);
    double sum = 0.0;
    const int seconds = int(length) + 8;
    for (int s = 0; s < seconds; ++s) {
        ASSERT_TRUE(device.Render(chunk.data(), kMixRate));
        std::vector<float> left = ChannelOf(chunk, 0);
        for (double l : WindowRms(left, kMixRate / 20)) {
            level.push_back(l);
            sum += l * l;
        }
    }
    device.StopSong(music->handle);
    EXPECT_GT(Db(std::sqrt(sum / double(level.size()))), -32.0);
    size_t run = 0, longest = 0;
    for (double l : level) {
        run = Db(l) < -50.0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(double(longest) / 20.0, 2.0) << "seconds of silence";
    // Round the loop: music again in the seconds after the end.
    double after = 0.0;
    for (size_t i = size_t((length + 3) * 20); i < level.size(); ++i)
        after = std::max(after, level[i]);
    EXPECT_GT(Db(after), -35.0);
}
