// ScWriter.h — lays out a compiled script in the file format of small/AMX.md: header,
// public functions, natives, names, code, data (all little-endian).
// Needs small/AmxFormat.h.
#pragma once

#include "small/AmxFormat.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ScImage {
    std::vector<amx::cell> code;
    std::vector<amx::cell> data;
    std::vector<std::pair<std::string, amx::cell>> publics; // name, code address
    std::vector<std::string> natives;                       // in table order
    uint32_t mainEntry = amx::kNoEntry;
    uint32_t stackHeap = 0;
};

// The file's bytes; its declared memory is the size plus image.stackHeap.
std::vector<uint8_t> ScWriteImage(const ScImage& image);
