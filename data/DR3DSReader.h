// DR3DSReader.h — the chunk walker of 3DS model files over bytes in memory: chunk
// headers, words, bytes, names and float arrays, every read bounded by the entry and
// by the chunk it belongs to. It reaches its bytes and pictures only through four
// routines stored in the record (the archive's entry and LoadImage). Turning the walk
// into meshes is the renderer's (render/DR3DSModel.h). Needs nothing beyond the
// archive's declaration.
#pragma once

#include <cstdint>

class DRImage;
class DRZipFile;

class DR3DSReader {
  public:
    // Chunk ids the model reader acts on.
    enum : uint16_t {
        kMain = 0x4D4D,
        kEditor = 0x3D3D,
        kObject = 0x4000,
        kTriangleMesh = 0x4100,
        kVertices = 0x4110,
        kFaces = 0x4120,
        kFaceMaterial = 0x4130,
        kTexCoords = 0x4140,
        kMaterial = 0xAFFF,
        kMaterialName = 0xA000,
        kAmbient = 0xA010,
        kDiffuse = 0xA020,
        kSpecular = 0xA030,
        kTextureMap = 0xA200,
        kMapFile = 0xA300,
    };
    static constexpr int kNameSize = 64; // names keep at most 63 characters

    // A reader over the entry the archive has just loaded (its entryData and
    // entrySize); the reader keeps its own pointers, so later loads through the
    // archive do not disturb it.
    explicit DR3DSReader(DRZipFile* archive);

    // Reads a 6-byte header and returns its id; chunkEnd becomes the end the header
    // claims, held within `limit` (the end of the enclosing chunk): a length shorter
    // than the header or reaching past `limit` ends at `limit`. With fewer than 6
    // bytes before `limit`, the walk moves to `limit` and the id is 0.
    uint16_t ReadChunkHeader(uint32_t limit);
    void SkipChunk();
    // Just past the main chunk's header.
    void Rewind();
    // Bytes left in the chunk whose header was read last.
    uint32_t Remaining() const { return chunkEnd > position ? chunkEnd - position : 0; }

    // Reads within the chunk whose header was read last. A read that does not fit
    // moves to the chunk's end and gives zeros.
    uint16_t ReadWord();
    uint8_t ReadByte();
    // Bytes up to and including the terminating zero (or up to the chunk's end);
    // the buffer of kNameSize bytes keeps the first 63 characters, always terminated.
    void ReadString(char* buffer);
    // n floats; false (reading nothing) when they do not fit the chunk.
    bool ReadFloats(float* array, uint32_t n);
    // Moves forward by n bytes within the chunk.
    void Advance(uint32_t n);

    DRZipFile* archive;
    const unsigned char* start;
    const unsigned char* current;
    uint32_t size;
    uint32_t position = 0;
    uint32_t chunkEnd = 0;

    // The routines through which alone the walker reaches its data: copy up to n
    // bytes from `current` and advance it (returns the count copied), set `current`
    // to start + offset, report the size (−1 when unknown), load a picture by name.
    uint32_t (*readBytes)(DR3DSReader& reader, void* buffer, uint32_t n);
    void (*seekTo)(DR3DSReader& reader, uint32_t offset);
    int64_t (*reportSize)(DR3DSReader& reader);
    DRImage* (*loadPicture)(DR3DSReader& reader, const char* name);

  private:
    bool Read(void* buffer, uint32_t n);
};
