// DR3DSReader.cpp — the bounded chunk walk over an archive entry, and the archive
// routines the walker reads through. Needs DRZipFile for the entry and pictures.
#include "data/DR3DSReader.h"

#include "data/DRZipFile.h"

#include <cstring>

namespace {

uint32_t ReadFromEntry(DR3DSReader& reader, void* buffer, uint32_t n) {
    const uint32_t at = static_cast<uint32_t>(reader.current - reader.start);
    const uint32_t left = at < reader.size ? reader.size - at : 0;
    if (n > left) n = left;
    if (n) std::memcpy(buffer, reader.current, n);
    reader.current += n;
    return n;
}

void SeekInEntry(DR3DSReader& reader, uint32_t offset) {
    reader.current = reader.start + (offset < reader.size ? offset : reader.size);
}

int64_t EntrySize(DR3DSReader& reader) {
    return reader.start ? static_cast<int64_t>(reader.size) : -1;
}

DRImage* PictureFromArchive(DR3DSReader& reader, const char* name) {
    return reader.archive ? reader.archive->LoadImage(name) : nullptr;
}

} // namespace

DR3DSReader::DR3DSReader(DRZipFile* archive)
    : archive(archive), start(archive ? archive->entryData : nullptr), current(start),
      size(start && archive->entrySize > 0 ? static_cast<uint32_t>(archive->entrySize) : 0),
      readBytes(ReadFromEntry), seekTo(SeekInEntry), reportSize(EntrySize), loadPicture(PictureFromArchive) {}

bool DR3DSReader::Read(void* buffer, uint32_t n) {
    if (n > Remaining()) {
        std::memset(buffer, 0, n);
        position = chunkEnd;
        seekTo(*this, position);
        return false;
    }
    const uint32_t got = readBytes(*this, buffer, n);
    if (got < n) std::memset(static_cast<unsigned char*>(buffer) + got, 0, n - got);
    position += n;
    return got == n;
}

uint16_t DR3DSReader::ReadChunkHeader(uint32_t limit) {
    if (limit > size) limit = size;
    if (position >= limit || limit - position < 6) {
        position = chunkEnd = limit;
        seekTo(*this, position);
        return 0;
    }
    const uint32_t header = position;
    unsigned char bytes[6] = {};
    readBytes(*this, bytes, 6);
    position += 6;
    const uint16_t id = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    const uint32_t length = static_cast<uint32_t>(bytes[2]) | static_cast<uint32_t>(bytes[3]) << 8 |
                            static_cast<uint32_t>(bytes[4]) << 16 | static_cast<uint32_t>(bytes[5]) << 24;
    const uint64_t end = static_cast<uint64_t>(header) + length;
    chunkEnd = length < 6 || end > limit ? limit : static_cast<uint32_t>(end);
    return id;
}

void DR3DSReader::SkipChunk() {
    position = chunkEnd;
    seekTo(*this, position);
}

void DR3DSReader::Rewind() {
    position = size < 6 ? size : 6;
    chunkEnd = size;
    seekTo(*this, position);
}

void DR3DSReader::Advance(uint32_t n) {
    position += n < Remaining() ? n : Remaining();
    seekTo(*this, position);
}

uint16_t DR3DSReader::ReadWord() {
    unsigned char bytes[2];
    Read(bytes, 2);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint8_t DR3DSReader::ReadByte() {
    uint8_t byte;
    Read(&byte, 1);
    return byte;
}

void DR3DSReader::ReadString(char* buffer) {
    int kept = 0;
    while (position < chunkEnd) {
        char c = 0;
        Read(&c, 1);
        if (c == 0) break;
        if (kept < kNameSize - 1) buffer[kept++] = c;
    }
    buffer[kept] = 0;
}

bool DR3DSReader::ReadFloats(float* array, uint32_t n) {
    if (n > Remaining() / 4) return false;
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char bytes[4];
        Read(bytes, 4);
        const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        std::memcpy(&array[i], &bits, 4);
    }
    return true;
}
