// bw_datagen: the build's content generator. Writes the data archive and its contact
// sheet, the pictures embedded into the program, or every picture as loose files.
//   bw_datagen --archive <file.dat> [--sheet <sheet.png>] [--threads <n>]
//   bw_datagen --resources <folder>     (dialog.png, icon.png and the desktop's icon-<size>.png)
//   bw_datagen --loose <folder>         (every entry as a file, for review)
//   bw_datagen --preview <folder>       (the world seen from a few places, for review)
// Files whose bytes would not change are left untouched, so their dependants do not rebuild.
#include "tools/datagen/Codec.h"
#include "tools/datagen/ContactSheet.h"
#include "tools/datagen/Entries.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/Preview.h"
#include "tools/datagen/ZipWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace datagen;

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes through a temporary file and a rename, unless the file already holds these bytes.
bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (std::filesystem::exists(path) && ReadFile(path) == bytes) return true;
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

int threadCount = int(std::max(1u, std::min(4u, std::thread::hardware_concurrency())));

int Threads() {
    return threadCount;
}

int WriteArchive(const std::string& path, const std::string& sheetPath) {
    const std::vector<Entry>& entries = ArchiveEntries();
    std::vector<Generated> made = MakeAll(entries, kSeed, Threads());
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::string temp = path + ".zip.tmp";
    {
        ZipWriter zip(temp);
        for (size_t i = 0; i < entries.size(); ++i)
            if (made[i].bytes.empty() || !zip.Add(entries[i].name, made[i].bytes)) {
                std::fprintf(stderr, "bw_datagen: cannot store %s\n", entries[i].name.c_str());
                return 1;
            }
        if (!zip.Close()) {
            std::fprintf(stderr, "bw_datagen: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> archive = ReadFile(temp);
    std::filesystem::remove(temp);
    if (!WriteIfChanged(path, archive)) {
        std::fprintf(stderr, "bw_datagen: cannot write %s\n", path.c_str());
        return 1;
    }
    if (!sheetPath.empty()) {
        std::vector<SheetItem> items;
        for (size_t i = 0; i < entries.size(); ++i)
            if (made[i].preview.width > 0) items.push_back({entries[i].name, &made[i].preview});
        // The pictures embedded into the program are reviewed on the same sheet.
        Image dialog = MakeDialogPicture(kSeed), icon = MakeIcon(kSeed);
        items.push_back({"(dialog)", &dialog});
        items.push_back({"(icon)", &icon});
        if (!WriteIfChanged(sheetPath, EncodePng(MakeContactSheet(items)))) {
            std::fprintf(stderr, "bw_datagen: cannot write %s\n", sheetPath.c_str());
            return 1;
        }
    }
    return 0;
}

int WriteResources(const std::string& folder) {
    std::filesystem::create_directories(folder);
    bool ok = WriteIfChanged(folder + "/dialog.png", EncodePng(MakeDialogPicture(kSeed))) &&
              WriteIfChanged(folder + "/icon.png", EncodePng(MakeIcon(kSeed)));
    for (int size : kDesktopIconSizes)
        ok = ok && WriteIfChanged(folder + "/icon-" + std::to_string(size) + ".png",
                                  EncodePng(MakeIcon(kSeed, size)));
    if (!ok) std::fprintf(stderr, "bw_datagen: cannot write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}

int WriteLoose(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::vector<Entry>& entries = ArchiveEntries();
    std::vector<Generated> made = MakeAll(entries, kSeed, Threads());
    for (size_t i = 0; i < entries.size(); ++i)
        if (!WriteIfChanged(folder + "/" + entries[i].name, made[i].bytes)) return 1;
    return WriteResources(folder);
}

int WritePreview(const std::string& folder) {
    std::filesystem::create_directories(folder);
    for (int view = 0; view < 3; ++view)
        if (!WriteIfChanged(folder + "/preview" + std::to_string(view) + ".png",
                            EncodePng(RenderPreview(view, kSeed))))
            return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string archive, sheet, resources, loose, preview;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--archive"))
            archive = argv[i + 1];
        else if (!std::strcmp(argv[i], "--sheet"))
            sheet = argv[i + 1];
        else if (!std::strcmp(argv[i], "--resources"))
            resources = argv[i + 1];
        else if (!std::strcmp(argv[i], "--loose"))
            loose = argv[i + 1];
        else if (!std::strcmp(argv[i], "--preview"))
            preview = argv[i + 1];
        else if (!std::strcmp(argv[i], "--threads"))
            threadCount = std::max(1, std::atoi(argv[i + 1]));
    }
    if (archive.empty() && resources.empty() && loose.empty() && preview.empty()) {
        std::fprintf(
            stderr,
            "usage: bw_datagen --archive <file> [--sheet <png>] [--threads <n>] | --resources <dir> | "
            "--loose <dir> | --preview <dir>\n");
        return 2;
    }
    try {
        int rc = 0;
        if (!resources.empty()) rc |= WriteResources(resources);
        if (!archive.empty()) rc |= WriteArchive(archive, sheet);
        if (!loose.empty()) rc |= WriteLoose(loose);
        if (!preview.empty()) rc |= WritePreview(preview);
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bw_datagen: %s\n", e.what());
        return 1;
    }
}
