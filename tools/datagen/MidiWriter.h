// MidiWriter: builds a standard MIDI file (format 1) from events placed on tracks at
// absolute ticks; the events of a tick are written metas first, then controller and
// program changes, then note-offs, then note-ons, so a note repeated at the same tick is
// released before it sounds again. Needs nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

class MidiWriter {
  public:
    explicit MidiWriter(int ticksPerQuarter) : division(ticksPerQuarter) {}

    // A new track named `name`; returns its index.
    int AddTrack(const std::string& name);

    void Tempo(int track, long tick, double beatsPerMinute);
    void TimeSignature(int track, long tick, int numerator, int denominator);
    void KeySignature(int track, long tick, int sharps, bool minor); // flats as negative sharps
    void Text(int track, long tick, int type, const std::string& text);
    void Program(int track, long tick, int channel, int program);
    void Controller(int track, long tick, int channel, int controller, int value);
    void Note(int track, long tick, long duration, int channel, int key, int velocity);
    // Ends every track at the same tick (and drops nothing placed later).
    void EndAll(long tick);

    int TicksPerQuarter() const { return division; }
    std::vector<uint8_t> Bytes() const;

  private:
    struct Event {
        long tick;
        int order; // within a tick: 0 meta, 1 control, 2 note-off, 3 note-on
        long sequence;
        std::vector<uint8_t> data;
    };
    void Add(int track, long tick, int order, std::vector<uint8_t> data);

    int division;
    long sequence = 0;
    long end = -1;
    std::vector<std::vector<Event>> tracks;
};

} // namespace datagen
