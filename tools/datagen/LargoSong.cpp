// LargoSong: the intro's music, arranged from the Largo of Dvořák's Symphony No. 9 "From
// the New World" (public domain): the chorale of brass and woodwind chords that turns from
// E major to D-flat, the cor anglais theme in its two phrases, the answer that climbs to
// the high D-flat and the return, a clarinet echo and the strings dying away on the tonic.
// General MIDI instruments that a small sound font carries well; 4/4 at a largo 48 beats a
// minute, slower at the ends. Needs MidiWriter.
#include "tools/datagen/MidiWriter.h"
#include "tools/datagen/Sounds.h"

#include <algorithm>
#include <array>

namespace datagen {

namespace {

constexpr int kQuarter = 480, kEighth = kQuarter / 2, kHalf = 2 * kQuarter, kBar = 4 * kQuarter;

long BarTick(int bar) { // bars count from 1
    return long(bar - 1) * kBar;
}

// Pitches (MIDI key numbers, middle C = 60).
// clang-format off
enum : int {
    Ab1 = 32, A1, Bb1, B1, C2, Db2, D2, Eb2, E2, F2, Gb2, G2, Ab2, A2, Bb2, B2,
    C3, Db3, D3, Eb3, E3, F3, Gb3, G3, Ab3, A3, Bb3, B3,
    C4, Db4, D4, Eb4, E4, F4, Gb4, G4, Ab4, A4, Bb4, B4,
    C5, Db5
};
// clang-format on
constexpr int Gb1 = 30, F1 = 29, Cs3 = Db3, Fs3 = Gb3, Gs3 = Ab3, Cs4 = Db4, Fs4 = Gb4, Gs4 = Ab4;

// General MIDI programs (0-based) and the channel of each part.
enum Part { CorAnglais, Clarinets, Bassoons, Horns, Trombones, Tuba, UpperStrings, LowerStrings, kParts };
struct PartSetup {
    const char* name;
    int program, volume, pan;
};
const PartSetup kSetup[kParts] = {
    {"Cor anglais", 69, 127, 64},        {"Clarinets", 71, 110, 56},
    {"Bassoons", 70, 110, 72},           {"Horns", 60, 116, 44},
    {"Trombones", 57, 104, 84},          {"Tuba", 58, 110, 90},
    {"Violins and violas", 49, 112, 36}, {"Cellos and basses", 48, 112, 96},
};

struct Arranger {
    MidiWriter midi{kQuarter};
    int track[kParts] = {};

    void Note(Part part, long tick, long length, int key, int velocity) {
        midi.Note(track[part], tick, length, part, key, velocity);
    }
    void Expression(Part part, long tick, int value) { midi.Controller(track[part], tick, part, 11, value); }
    // A hairpin on the expression controller: from `from` up to `peak` at 60% of the way,
    // then to `to`, in small steps.
    void Hairpin(Part part, long start, long length, int from, int peak, int to) {
        const long step = 60, top = start + length * 3 / 5;
        for (long t = start; t < start + length; t += step) {
            double f = t < top ? double(t - start) / double(top - start)
                               : double(t - top) / double(start + length - top);
            int v = t < top ? from + int((peak - from) * f) : peak + int((to - peak) * f);
            Expression(part, t, v);
        }
    }
};

// The opening chorale: seven chords from E major round to the dominant seventh of D-flat,
// then D-flat itself. Each row: tuba, bassoons, trombones, horns, clarinets.
struct Chord {
    int beats;
    int velocity;
    int tuba;
    std::array<int, 2> bassoons;
    std::array<int, 3> trombones, horns;
    std::array<int, 2> clarinets;
};
const Chord kChorale[] = {
    {2, 66, E2, {E3, Gs3}, {Gs3 - 12, B2, E3}, {Gs3, B3, E4}, {Gs4, B4}}, // E
    {2, 70, Db2, {Db3, F3}, {Bb2, Db3, F3}, {F3, Bb3, Db4}, {F4, Bb4}},   // B-flat minor over D-flat
    {2, 76, B1, {B2, E3}, {Gs3 - 12, B2, E3}, {Gs3, B3, E4}, {Gs4, B4}},  // E over B
    {2, 84, Ab1, {Ab2, F3}, {Ab2, Db3, F3}, {Ab3, Db4, F4}, {F4, Ab4}},   // D-flat over A-flat
    {2, 98, A1, {A2, Fs3}, {A2, Cs3, Fs3}, {A3, Cs4, Fs4}, {Fs4, A4}},    // F-sharp minor over A
    {2, 88, Ab1, {Ab2, F3}, {Ab2, Db3, F3}, {Ab3, Db4, F4}, {F4, Ab4}},   // D-flat over A-flat
    {4, 78, Ab1, {Ab2, Gb3}, {Ab2, C3, Eb3}, {Gb3, C4, Eb4}, {Eb4, Gb4}}, // A-flat seventh
    {2, 64, Db2, {Db3, F3}, {Ab2, Db3, F3}, {F3, Ab3, Db4}, {Db4, F4}},   // D-flat
};

// The string harmony, one chord a half bar: contrabass, cello, then three upper voices.
using Voicing = std::array<int, 5>;
const Voicing I = {Db2, Db3, F3, Ab3, Db4}, IVoverI = {Db2, Db3, Gb3, Bb3, Db4},
              ii7overIV = {Gb1, Gb2, Eb3, Bb3, Db4}, I6 = {F1, F2, F3, Ab3, Db4},
              V = {Ab1, Ab2, Eb3, Ab3, C4}, V7 = {Ab1, Ab2, Eb3, Gb3, C4}, vi = {Bb1, Bb2, F3, Bb3, Db4},
              IV = {Gb1, Gb2, Gb3, Bb3, Db4}, ii7 = {Eb2, Eb3, Gb3, Bb3, Db4}, I64 = {Ab1, Ab2, F3, Ab3, Db4};
struct StringBar {
    const Voicing* first;
    const Voicing* second;
    int velocity;
};
const StringBar kStrings[] = {
    {&I, &I, 52},          {&I, &IVoverI, 56}, // 5-6: the strings alone
    {&I, &I, 58},          {&I, &IVoverI, 58}, // 7-10: first phrase
    {&ii7overIV, &I6, 60}, {&V, &V7, 58},      //
    {&I, &I, 58},          {&I, &IVoverI, 58}, // 11-14: second phrase
    {&ii7overIV, &V7, 60}, {&I, &IVoverI, 56}, //
    {&vi, &IV, 64},        {&ii7, &I6, 66},    // 15-18: the answer
    {&I, &IV, 66},         {&I64, &V7, 62},    //
    {&I, &I, 58},          {&I, &IVoverI, 58}, // 19-22: the return
    {&ii7overIV, &V7, 58}, {&I, &I, 54},       //
    {&ii7overIV, &V7, 52}, {&I, &IVoverI, 50}, // 23-24: the echo
    {&I, &I, 48},                              // 25-26: dying away
};

// The theme: (key, eighths); key 0 is a rest.
struct Tone {
    int key, eighths;
};
// clang-format off
const Tone kTheme[] = {
    // First phrase, ending open on the dominant.
    {F4, 3}, {Ab4, 1}, {Ab4, 4},   {F4, 3}, {Eb4, 1}, {Db4, 4},
    {Eb4, 3}, {F4, 1}, {Ab4, 3}, {F4, 1},   {Eb4, 6}, {0, 2},
    // Second phrase, closing on the tonic.
    {F4, 3}, {Ab4, 1}, {Ab4, 4},   {F4, 3}, {Eb4, 1}, {Db4, 4},
    {Eb4, 3}, {F4, 1}, {Eb4, 3}, {Db4, 1},   {Db4, 6}, {0, 2},
    // The answer, rising to the high D-flat.
    {Bb4, 3}, {Db5, 1}, {Db5, 4},   {Bb4, 3}, {Ab4, 1}, {F4, 4},
    {Ab4, 3}, {Bb4, 1}, {Db5, 3}, {Bb4, 1},   {Ab4, 6}, {0, 2},
    // The return of the second phrase, its last note held.
    {F4, 3}, {Ab4, 1}, {Ab4, 4},   {F4, 3}, {Eb4, 1}, {Db4, 4},
    {Eb4, 3}, {F4, 1}, {Eb4, 3}, {Db4, 1},   {Db4, 8},
};
// clang-format on
const Tone kEcho[] = {{Eb4, 3}, {F4, 1}, {Eb4, 3}, {Db4, 1}, {Db4, 6}};

// Plays a line of tones from `tick`: slightly detached, a repeated key more so; louder as
// it climbs, and each phrase's last note softer.
long PlayLine(Arranger& a, Part part, long tick, const Tone* tones, size_t count, int loudness) {
    for (size_t i = 0; i < count; ++i) {
        const Tone& t = tones[i];
        long length = long(t.eighths) * kEighth;
        if (t.key) {
            bool repeated = i + 1 < count && tones[i + 1].key == t.key;
            bool last = i + 1 == count || tones[i + 1].key == 0;
            int velocity = loudness + (t.key - F4) * 3 / 2 - (last ? 6 : 0);
            a.Note(part, tick, length - (repeated ? 70 : 16), t.key, velocity);
        }
        tick += length;
    }
    return tick;
}

} // namespace

std::vector<uint8_t> MakeLargoSong() {
    Arranger a;
    const long end = BarTick(27);
    const int conductor = a.midi.AddTrack("Largo");
    a.midi.Text(conductor, 0, 0x01,
                "Antonin Dvorak, Symphony No. 9 \"From the New World\", Largo (public domain)");
    a.midi.TimeSignature(conductor, 0, 4, 4);
    a.midi.KeySignature(conductor, 0, -5, false);
    const std::pair<int, double> tempi[] = {{1, 44}, {5, 48}, {22, 44}, {23, 46}, {25, 42}, {26, 38}};
    for (auto [bar, bpm] : tempi)
        a.midi.Tempo(conductor, BarTick(bar), bpm);

    for (int p = 0; p < kParts; ++p) {
        const PartSetup& s = kSetup[p];
        a.track[p] = a.midi.AddTrack(s.name);
        a.midi.Controller(a.track[p], 0, p, 0, 0); // General MIDI bank
        a.midi.Program(a.track[p], 0, p, s.program);
        a.midi.Controller(a.track[p], 0, p, 7, s.volume);
        a.midi.Controller(a.track[p], 0, p, 10, s.pan);
        a.midi.Controller(a.track[p], 0, p, 11, 100);
        a.midi.Controller(a.track[p], 0, p, 91, 56); // reverb: a hall
        a.midi.Controller(a.track[p], 0, p, 93, 0);
    }

    // Bars 1-5: the chorale, each chord breathing in and out.
    long tick = 0;
    for (const Chord& c : kChorale) {
        const long length = long(c.beats) * kQuarter, sounding = length - 30;
        a.Note(Tuba, tick, sounding, c.tuba, c.velocity);
        for (int k : c.bassoons)
            a.Note(Bassoons, tick, sounding, k, c.velocity - 4);
        for (int k : c.trombones)
            a.Note(Trombones, tick, sounding, k, c.velocity - 6);
        for (int k : c.horns)
            a.Note(Horns, tick, sounding, k, c.velocity);
        for (int k : c.clarinets)
            a.Note(Clarinets, tick, sounding, k, c.velocity - 4);
        for (Part p : {Tuba, Bassoons, Trombones, Horns, Clarinets})
            a.Hairpin(p, tick, length, 84, 108, 92);
        tick += length;
    }
    for (Part p : {Tuba, Bassoons, Trombones, Horns, Clarinets})
        a.Expression(p, tick, 100);

    // Bars 5-26: muted strings, re-bowed at each bar, held through a bar's two halves when
    // a voice keeps its note. The last chord stops on the third beat of bar 26.
    tick = BarTick(5);
    for (const StringBar& bar : kStrings) {
        const bool last = &bar == &kStrings[std::size(kStrings) - 1];
        for (int v = 0; v < 5; ++v) {
            Part part = v < 2 ? LowerStrings : UpperStrings;
            int first = (*bar.first)[size_t(v)], second = (*bar.second)[size_t(v)];
            int velocity = bar.velocity + (v < 2 ? 4 : 0);
            if (last) {
                a.Note(part, tick, kBar + 3 * kQuarter, first, velocity);
            } else if (first == second) {
                a.Note(part, tick, kBar - 20, first, velocity);
            } else {
                a.Note(part, tick, kHalf - 10, first, velocity);
                a.Note(part, tick + kHalf, kHalf - 20, second, velocity - 2);
            }
        }
        tick += last ? 2 * kBar : kBar;
    }
    for (Part p : {UpperStrings, LowerStrings}) {
        a.Hairpin(p, BarTick(5), kBar, 70, 100, 100);
        a.Hairpin(p, BarTick(15), 4 * kBar, 100, 112, 100);
        a.Hairpin(p, BarTick(25), kBar + 3 * kQuarter, 100, 96, 52);
    }

    // Bars 7-22: the cor anglais, each two-bar half of a phrase swelling and ebbing.
    PlayLine(a, CorAnglais, BarTick(7), kTheme, std::size(kTheme), 92);
    for (int bar = 7; bar <= 21; bar += 2)
        a.Hairpin(CorAnglais, BarTick(bar), 2 * kBar, 90, bar >= 15 && bar <= 17 ? 116 : 108, 92);

    // Bars 23-24: the clarinet echoes the close; 25-26: the horns join the last chord.
    PlayLine(a, Clarinets, BarTick(23), kEcho, std::size(kEcho), 76);
    for (int k : {F3, Ab3, Db4})
        a.Note(Horns, BarTick(25), kBar + 3 * kQuarter, k, 56);
    a.Hairpin(Horns, BarTick(25), kBar + 3 * kQuarter, 80, 96, 50);

    // Everything off at the end, then the song starts again from its first chord.
    for (int p = 0; p < kParts; ++p) {
        a.midi.Controller(a.track[p], end, p, 64, 0);
        a.midi.Controller(a.track[p], end, p, 123, 0);
    }
    a.midi.EndAll(end);
    return a.midi.Bytes();
}

} // namespace datagen
