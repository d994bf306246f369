// The synthesiser a song plays on: FluidSynth set up to be timed by the samples it
// renders (not the wall clock), with the General MIDI sound font loaded once.
#include "sound/MidiSynth.h"

#include "sound/SoundDiagnostics.h"

#include <atomic>
#include <mutex>

namespace {

const char* const kSoundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2",
                                   "/usr/share/sounds/sf2/default-GM.sf2"};

std::atomic<int> soundFontLoads{0};

void QuietFluidSynthLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (SoundDebugWanted()) return;
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

} // namespace

std::unique_ptr<MidiSynth> MidiSynth::Create(int sampleRate) {
    QuietFluidSynthLog();
    std::unique_ptr<MidiSynth> midi(new MidiSynth());
    midi->sampleRate = sampleRate;
    midi->settings = new_fluid_settings();
    if (!midi->settings) return nullptr;
    fluid_settings_setnum(midi->settings, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(midi->settings, "synth.gain", 0.5);
    fluid_settings_setint(midi->settings, "synth.lock-memory", 0);
    fluid_settings_setint(midi->settings, "synth.cpu-cores", 1);
    fluid_settings_setstr(midi->settings, "player.timing-source", "sample");
    // The sound font's samples are read when a song's programs choose their
    // instruments, not all at once: a song uses a handful of the font's instruments,
    // and a synthesiser kept for the next song holds only its defaults. What is heard
    // is the same sample for sample; 128 voices are twice the most a song of ours
    // sounds at once, and each voice costs memory whether it sounds or not.
    fluid_settings_setint(midi->settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(midi->settings, "synth.polyphony", 128);
    midi->synth = new_fluid_synth(midi->settings);
    if (!midi->synth) return nullptr;
    ++soundFontLoads;
    for (const char* font : kSoundFonts)
        if (fluid_synth_sfload(midi->synth, font, 1) != FLUID_FAILED) break;
    return midi;
}

MidiSynth::~MidiSynth() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
}

void MidiSynth::Reset() {
    fluid_synth_system_reset(synth);
}

int MidiSynth::SoundFontLoads() {
    return soundFontLoads;
}
