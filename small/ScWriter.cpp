// ScWriter.cpp — compiled-file writer (see ScWriter.h).
#include "small/ScWriter.h"

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out[at + i] = uint8_t(v >> (8 * i));
}

} // namespace

std::vector<uint8_t> ScWriteImage(const ScImage& image) {
    using namespace amx;
    std::string names;
    std::vector<uint32_t> publicNames, nativeNames;
    for (auto& [name, addr] : image.publics) {
        publicNames.push_back(uint32_t(names.size()));
        names += name;
        names += '\0';
    }
    for (auto& name : image.natives) {
        nativeNames.push_back(uint32_t(names.size()));
        names += name;
        names += '\0';
    }
    while (names.size() % 4)
        names += '\0';

    uint32_t publicsOffset = kHeaderSize;
    uint32_t nativesOffset = publicsOffset + uint32_t(image.publics.size()) * 8;
    uint32_t namesOffset = nativesOffset + uint32_t(image.natives.size()) * 4;
    uint32_t codeOffset = namesOffset + uint32_t(names.size());
    uint32_t codeSize = uint32_t(image.code.size()) * 4;
    uint32_t dataOffset = codeOffset + codeSize;
    uint32_t dataSize = uint32_t(image.data.size()) * 4;
    uint32_t fileSize = dataOffset + dataSize;

    std::vector<uint8_t> out(fileSize, 0);
    for (int i = 0; i < 4; i++)
        out[i] = kMagic[i];
    out[4] = uint8_t(kVersion);
    out[5] = uint8_t(kVersion >> 8);
    uint32_t fields[] = {kHeaderSize,
                         fileSize,
                         codeOffset,
                         codeSize,
                         dataOffset,
                         dataSize,
                         image.stackHeap,
                         publicsOffset,
                         uint32_t(image.publics.size()),
                         nativesOffset,
                         uint32_t(image.natives.size()),
                         namesOffset,
                         uint32_t(names.size()),
                         image.mainEntry};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; i++)
        Put32(out, 8 + 4 * i, fields[i]);
    for (size_t i = 0; i < image.publics.size(); i++) {
        Put32(out, publicsOffset + 8 * i, uint32_t(image.publics[i].second));
        Put32(out, publicsOffset + 8 * i + 4, publicNames[i]);
    }
    for (size_t i = 0; i < image.natives.size(); i++)
        Put32(out, nativesOffset + 4 * i, nativeNames[i]);
    for (size_t i = 0; i < names.size(); i++)
        out[namesOffset + i] = uint8_t(names[i]);
    for (size_t i = 0; i < image.code.size(); i++)
        Put32(out, codeOffset + 4 * i, uint32_t(image.code[i]));
    for (size_t i = 0; i < image.data.size(); i++)
        Put32(out, dataOffset + 4 * i, uint32_t(image.data[i]));
    return out;
}
