// Sounds: the archive's looping sound effects and its song, made from code. Each sound is
// one loop of mono samples in [-1, 1]: its last sample runs on into its first, every
// envelope and filter in it is periodic over the loop, and its peak stays well below full
// scale. Needs nothing.
#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

struct Sound {
    int rate = 44100; // frames per second
    std::vector<float> samples;
};

// A ship's general-quarters alarm: a detuned pair of square-ish horns near 450 Hz struck
// twice a second in a steel room; four strikes, 2 s at 44 100 Hz, beginning in the ring of
// the last strike just before the first.
Sound MakeAlarmSound(uint64_t seed);
// A fourteen-cylinder radial at 2000 rpm: 233 firings and 100 propeller blade passes a
// second over 33 whole engine cycles (1.98 s at 44 100 Hz).
Sound MakeMotorSound(uint64_t seed);
// A crackling fire: random pops and crackles over a low, flickering roar; 3 s at 44 100 Hz.
Sound MakeFireSound(uint64_t seed);
// Sea waves washing: one 6 s swell of low-passed noise that brightens as the wave breaks
// and fizzes as it drains away; 22 050 Hz.
Sound MakeWaterSound(uint64_t seed);
// Wind with slow gusts: band-passed noise whose centre and level wander; 6 s at 22 050 Hz.
Sound MakeWindSound(uint64_t seed);

// The same loop turned to begin in its quietest 5 ms, at the sample there nearest zero, so
// that the very first play starts without a click.
Sound StartQuietly(Sound sound);

// 16-bit PCM mono RIFF/WAVE bytes of a sound (samples clamped to [-1, 1] and rounded).
std::vector<uint8_t> EncodeWav(const Sound& sound);

// A standard MIDI file (format 1) of the Largo theme from Dvořák's Symphony No. 9: the
// opening chords in brass and woodwinds, then the cor anglais melody over muted strings.
// About two minutes and a quarter; it ends on a rest, so it loops back to its first chord.
std::vector<uint8_t> MakeLargoSong();

} // namespace datagen
