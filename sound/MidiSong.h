// A standard MIDI file played on a MidiSynth lent to it while it plays, rendered
// to 16-bit stereo. The song loops. Not thread-safe: the owner serialises calls.
// Needs FluidSynth and sound/MidiSynth.h.
#pragma once

#include "sound/MidiSynth.h"

#include <cstdint>
#include <fluidsynth.h>
#include <memory>
#include <vector>

class MidiSong {
  public:
    // Null for data that is not a standard MIDI file (empty, short, garbage).
    static std::unique_ptr<MidiSong> Load(const void* data, int size);
    ~MidiSong();
    MidiSong(const MidiSong&) = delete;
    MidiSong& operator=(const MidiSong&) = delete;

    // Starts from the beginning on the synthesiser (reset first), which the song
    // keeps until Stop. A null one plays silence.
    void Play(std::unique_ptr<MidiSynth> synth);
    // Stops and hands the synthesiser back (null when it had none).
    std::unique_ptr<MidiSynth> Stop();
    // Back to the start, all notes off, on the same synthesiser.
    void Rewind();
    // Fills frames of interleaved stereo; silence once the song cannot go on.
    void Render(int16_t* out, int frames);

  private:
    MidiSong() = default;
    void StartPlayer();
    void DeletePlayer();
    bool Finished();

    std::vector<unsigned char> bytes;
    std::unique_ptr<MidiSynth> synth;
    fluid_player_t* player = nullptr;
    long framesPlayed = 0; // since the player last started
    bool broken = false;
};
