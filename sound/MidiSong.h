// A standard MIDI file rendered to 16-bit stereo by FluidSynth with the
// General MIDI sound font of timgm6mb-soundfont. The song loops. Not
// thread-safe: the owner serialises calls. Needs FluidSynth.
#pragma once

#include <cstdint>
#include <fluidsynth.h>
#include <memory>
#include <vector>

class MidiSong {
  public:
    // Null for data that is not a standard MIDI file (empty, short, garbage).
    static std::unique_ptr<MidiSong> Load(const void* data, int size, int sampleRate);
    ~MidiSong();
    MidiSong(const MidiSong&) = delete;
    MidiSong& operator=(const MidiSong&) = delete;

    // Back to the start, all notes off.
    void Rewind();
    // Fills frames of interleaved stereo; silence once the song cannot go on.
    void Render(int16_t* out, int frames);

  private:
    MidiSong() = default;
    void StartPlayer();
    bool Finished();

    std::vector<unsigned char> bytes;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    int sampleRate = 44100;
    long framesPlayed = 0; // since the player last started
    bool broken = false;
};
