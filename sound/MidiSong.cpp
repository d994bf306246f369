// MIDI playback with FluidSynth on a synthesiser lent by the sound device. The
// player is timed by the samples the synthesiser renders (not the wall clock), so
// rendering ahead or in bursts keeps the tempo.
#include "sound/MidiSong.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A header chunk "MThd" of at least 6 bytes followed by the first track chunk.
bool LooksLikeMidi(const unsigned char* p, int size) {
    if (size < 22 || std::memcmp(p, "MThd", 4) != 0) return false;
    unsigned headerLength = (unsigned(p[4]) << 24) | (unsigned(p[5]) << 16) | (unsigned(p[6]) << 8) | p[7];
    unsigned tracks = (unsigned(p[10]) << 8) | p[11];
    if (headerLength < 6 || headerLength > unsigned(size) - 16 || tracks == 0) return false;
    return std::memcmp(p + 8 + headerLength, "MTrk", 4) == 0;
}

} // namespace

std::unique_ptr<MidiSong> MidiSong::Load(const void* data, int size) {
    if (!data || size <= 0) return nullptr;
    auto* p = static_cast<const unsigned char*>(data);
    if (!LooksLikeMidi(p, size)) return nullptr;
    std::unique_ptr<MidiSong> song(new MidiSong());
    song->bytes.assign(p, p + size);
    return song;
}

MidiSong::~MidiSong() {
    DeletePlayer();
}

void MidiSong::Play(std::unique_ptr<MidiSynth> lent) {
    DeletePlayer();
    synth = std::move(lent);
    Rewind();
}

std::unique_ptr<MidiSynth> MidiSong::Stop() {
    DeletePlayer();
    if (synth) synth->Reset();
    return std::move(synth);
}

void MidiSong::Rewind() {
    broken = false;
    if (!synth) return;
    synth->Reset();
    StartPlayer();
}

void MidiSong::DeletePlayer() {
    if (player) delete_fluid_player(player);
    player = nullptr;
}

// A fresh player is the one reliable way back to the start, also after a song
// whose data turned out broken halfway. The player runs the song once; looping
// is done here, because the player's own loop spins forever on a song that
// ends at once.
void MidiSong::StartPlayer() {
    DeletePlayer();
    framesPlayed = 0;
    player = new_fluid_player(synth->Synth());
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
    if (!synth) {
        std::fill(out, out + 2 * static_cast<size_t>(std::max(frames, 0)), int16_t(0));
        return;
    }
    constexpr int kStep = 256; // how late a loop may start again
    for (int done = 0; done < frames;) {
        int n = std::min(kStep, frames - done);
        if (fluid_synth_write_s16(synth->Synth(), n, out + 2 * done, 0, 2, out + 2 * done, 1, 2) != FLUID_OK)
            std::fill(out + 2 * done, out + 2 * (done + n), int16_t(0));
        done += n;
        framesPlayed += n;
        if (broken || !player || !Finished()) continue;
        // A song that ends within a tenth of a second is empty or broken: it stays silent.
        if (framesPlayed < synth->SampleRate() / 10)
            broken = true;
        else
            StartPlayer();
    }
}
