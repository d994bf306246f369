// A FluidSynth synthesiser with the General MIDI sound font of timgm6mb-soundfont
// loaded, rendering 16-bit stereo at a fixed rate. Loading the sound font takes tens
// of milliseconds, so the sound device keeps its synthesisers while songs are loaded
// and lends one to each song while it plays. Not thread-safe. Needs FluidSynth.
#pragma once

#include <fluidsynth.h>
#include <memory>

class MidiSynth {
  public:
    // Null when FluidSynth cannot make a synthesiser. Without a sound font file it
    // stays silent.
    static std::unique_ptr<MidiSynth> Create(int sampleRate);
    ~MidiSynth();
    MidiSynth(const MidiSynth&) = delete;
    MidiSynth& operator=(const MidiSynth&) = delete;

    // Every note off, controllers and programs back to their start, effects emptied.
    void Reset();

    int SampleRate() const { return sampleRate; }
    fluid_synth_t* Synth() const { return synth; }

    // How often this process has loaded the sound font.
    static int SoundFontLoads();

  private:
    MidiSynth() = default;

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int sampleRate = 44100;
};
