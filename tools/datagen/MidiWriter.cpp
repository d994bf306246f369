// MidiWriter: standard MIDI file writing; see MidiWriter.h.
#include "tools/datagen/MidiWriter.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

void PutVariable(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = uint8_t(value & 0x7f);
        value >>= 7;
    } while (value);
    while (n-- > 0)
        out.push_back(uint8_t(bytes[n] | (n ? 0x80 : 0)));
}

void PutBig(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

uint8_t Data7(int value) {
    return uint8_t(std::clamp(value, 0, 127));
}

} // namespace

int MidiWriter::AddTrack(const std::string& name) {
    tracks.emplace_back();
    int track = int(tracks.size()) - 1;
    Text(track, 0, 0x03, name);
    return track;
}

void MidiWriter::Add(int track, long tick, int order, std::vector<uint8_t> data) {
    tracks[size_t(track)].push_back({std::max(tick, 0L), order, sequence++, std::move(data)});
}

void MidiWriter::Tempo(int track, long tick, double beatsPerMinute) {
    uint32_t micros = uint32_t(std::lround(60000000.0 / beatsPerMinute));
    Add(track, tick, 0, {0xff, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)});
}

void MidiWriter::TimeSignature(int track, long tick, int numerator, int denominator) {
    uint8_t power = 0;
    while ((1 << power) < denominator)
        ++power;
    Add(track, tick, 0, {0xff, 0x58, 0x04, uint8_t(numerator), power, 24, 8});
}

void MidiWriter::KeySignature(int track, long tick, int sharps, bool minor) {
    Add(track, tick, 0, {0xff, 0x59, 0x02, uint8_t(int8_t(sharps)), uint8_t(minor ? 1 : 0)});
}

void MidiWriter::Text(int track, long tick, int type, const std::string& text) {
    std::vector<uint8_t> data = {0xff, uint8_t(type)};
    PutVariable(data, uint32_t(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    Add(track, tick, 0, std::move(data));
}

void MidiWriter::Program(int track, long tick, int channel, int program) {
    Add(track, tick, 1, {uint8_t(0xc0 | (channel & 15)), Data7(program)});
}

void MidiWriter::Controller(int track, long tick, int channel, int controller, int value) {
    Add(track, tick, 1, {uint8_t(0xb0 | (channel & 15)), Data7(controller), Data7(value)});
}

void MidiWriter::Note(int track, long tick, long duration, int channel, int key, int velocity) {
    if (duration <= 0) return;
    Add(track, tick, 3, {uint8_t(0x90 | (channel & 15)), Data7(key), uint8_t(std::clamp(velocity, 1, 127))});
    Add(track, tick + duration, 2, {uint8_t(0x80 | (channel & 15)), Data7(key), 64});
}

void MidiWriter::EndAll(long tick) {
    end = tick;
}

std::vector<uint8_t> MidiWriter::Bytes() const {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    PutBig(out, 6, 4);
    PutBig(out, 1, 2);
    PutBig(out, uint32_t(tracks.size()), 2);
    PutBig(out, uint32_t(division), 2);
    for (const std::vector<Event>& track : tracks) {
        std::vector<Event> events = track;
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            if (a.order != b.order) return a.order < b.order;
            return a.sequence < b.sequence;
        });
        std::vector<uint8_t> body;
        long last = 0;
        for (const Event& e : events) {
            if (end >= 0 && e.tick > end) break;
            PutVariable(body, uint32_t(e.tick - last));
            body.insert(body.end(), e.data.begin(), e.data.end());
            last = e.tick;
        }
        PutVariable(body, uint32_t(std::max(end, last) - last));
        body.insert(body.end(), {0xff, 0x2f, 0x00});
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        PutBig(out, uint32_t(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

} // namespace datagen
