// Entries: the table of everything in the data archive, in the order it is stored, each
// with the function that makes its bytes (and a picture for the contact sheet). Models,
// sounds and music join the same table. Needs Image.
#pragma once

#include "tools/datagen/Image.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace datagen {

// The fixed seed of every generated entry.
constexpr uint64_t kSeed = 0x42726B7761746572ull;

struct Generated {
    std::vector<uint8_t> bytes;
    Image preview; // empty for entries that are not pictures
};

struct Entry {
    std::string name;
    std::function<Generated(uint64_t seed)> make;
};

const std::vector<Entry>& ArchiveEntries();

// Makes every entry, spreading the work over `threads` workers; the result is in table
// order and does not depend on the number of threads.
std::vector<Generated> MakeAll(const std::vector<Entry>& entries, uint64_t seed, int threads);

} // namespace datagen
