// archive_fuzz.cpp — libFuzzer target: arbitrary bytes as the data archive. Every
// entry the directory names is loaded, released and, when its name says so, decoded
// as a picture. Bad archives must fail cleanly. Needs bw_data and minizip.
#include "data/DRZipFile.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
const std::string& ScratchPath() {
    // Memory-backed when possible: one file is rewritten for every input.
    static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    static const std::string path = folder + "/bw-archive-fuzz-" + std::to_string(getpid()) + ".dat";
    return path;
}

std::vector<std::string> EntryNames(unzFile archive) {
    std::vector<std::string> names;
    if (unzGoToFirstFile(archive) != UNZ_OK) return names;
    do {
        char name[300];
        unz_file_info info;
        if (unzGetCurrentFileInfo(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        names.emplace_back(name);
    } while (names.size() < 16 && unzGoToNextFile(archive) == UNZ_OK);
    return names;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetMessageBoxHook(
            [](const char*, const char*, MessageBoxIcon, MessageBoxButtons) { return kMessageBoxOk; });
        std::atexit([] { std::remove(ScratchPath().c_str()); });
        return true;
    }();
    (void)quiet;

    FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    try {
        DRZipFile zip(ScratchPath().c_str());
        for (const std::string& name : EntryNames(zip.archive)) {
            if (zip.OpenEntry(name.c_str())) zip.CloseEntry(true);
            try {
                delete zip.LoadImage(name.c_str());
            } catch (const Exception&) {
            }
        }
        if (zip.OpenEntry("missing.png")) zip.CloseEntry(true);
    } catch (const Exception&) {
    }
    return 0;
}
