// MIDI rendering with FluidSynth: one synthesiser per song, timed by the
// samples it renders (not the wall clock), so rendering ahead or in bursts
// keeps the tempo.
#include "sound/MidiSong.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

const char* const kSoundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2",
                                   "/usr/share/sounds/sf2/default-GM.sf2"};

void QuietFluidSynthLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

// A header chunk "MThd" of at least 6 bytes followed by the first track chunk.
bool LooksLikeMidi(const unsigned char* p, int size) {
    if (size < 22 || std::memcmp(p, "MThd", 4) != 0) return false;
    unsigned headerLength = (unsigned(p[4]) << 24) | (unsigned(p[5]) << 16) | (unsigned(p[6]) << 8) | p[7];
    unsigned tracks = (unsigned(p[10]) << 8) | p[11];
    if (headerLength < 6 || headerLength > unsigned(size) - 16 || tracks == 0) return false;
    return std::memcmp(p + 8 + headerLength, "MTrk", 4) == 0;
}

} // namespace

std::unique_ptr<MidiSong> MidiSong::Load(const void* data, int size, int sampleRate) {
    if (!data || size <= 0) return nullptr;
    auto* p = static_cast<const unsigned char*>(data);
    if (!LooksLikeMidi(p, size)) return nullptr;
    QuietFluidSynthLog();

    std::unique_ptr<MidiSong> song(new MidiSong());
    song->bytes.assign(p, p + size);
    song->settings = new_fluid_settings();
    if (!song->settings) return nullptr;
    fluid_settings_setnum(song->settings, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(song->settings, "synth.gain", 0.5);
    fluid_settings_setint(song->settings, "synth.lock-memory", 0);
    fluid_settings_setint(song->settings, "synth.cpu-cores", 1);
    fluid_settings_setstr(song->settings, "player.timing-source", "sample");
    song->synth = new_fluid_synth(song->settings);
    if (!song->synth) return nullptr;
    for (const char* font : kSoundFonts)
        if (fluid_synth_sfload(song->synth, font, 1) != FLUID_FAILED) break;
    song->sampleRate = sampleRate;
    song->Rewind();
    return song;
}

MidiSong::~MidiSong() {
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
}

void MidiSong::Rewind() {
    fluid_synth_system_reset(synth);
    broken = false;
    StartPlayer();
}

// A fresh player is the one reliable way back to the start, also after a song
// whose data turned out broken halfway. The player runs the song once; looping
// is done here, because the player's own loop spins forever on a song that
// ends at once.
void MidiSong::StartPlayer() {
    if (player) delete_fluid_player(player);
    framesPlayed = 0;
    player = new_fluid_player(synth);
    if (!player) return;
    if (fluid_player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK) return;
    fluid_player_play(player);
}

// The player's status may stay "playing" after the last event, so the
// position past the song's last tick counts as the end too.
bool MidiSong::Finished() {
    if (fluid_player_get_status(player) == FLUID_PLAYER_DONE) return true;
    int total = fluid_player_get_total_ticks(player);
    return total <= 0 || fluid_player_get_current_tick(player) > total;
}

void MidiSong::Render(int16_t* out, int frames) {
    constexpr int kStep = 256; // how late a loop may start again
    for (int done = 0; done < frames;) {
        int n = std::min(kStep, frames - done);
        if (fluid_synth_write_s16(synth, n, out + 2 * done, 0, 2, out + 2 * done, 1, 2) != FLUID_OK)
            std::fill(out + 2 * done, out + 2 * (done + n), int16_t(0));
        done += n;
        framesPlayed += n;
        if (broken || !player || !Finished()) continue;
        // A song that ends within a tenth of a second is empty or broken: it stays silent.
        if (framesPlayed < sampleRate / 10)
            broken = true;
        else
            StartPlayer();
    }
}
