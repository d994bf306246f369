// Entries: the archive's table and the parallel maker; see Entries.h.
#include "tools/datagen/Entries.h"

#include "tools/datagen/Codec.h"
#include "tools/datagen/Pictures.h"

#include <atomic>
#include <thread>

namespace datagen {

namespace {

Generated Png(Image image) {
    Generated g;
    g.bytes = EncodePng(image);
    g.preview = std::move(image);
    return g;
}

Generated Jpeg(Image image) {
    Generated g;
    g.bytes = EncodeJpeg(image, 90);
    g.preview = std::move(image);
    return g;
}

template <Image (*Make)(uint64_t)> Generated AsPng(uint64_t seed) {
    return Png(Make(seed));
}
template <Image (*Make)(uint64_t)> Generated AsJpeg(uint64_t seed) {
    return Jpeg(Make(seed));
}

std::vector<Entry> BuildTable() {
    std::vector<Entry> table;
    table.push_back({"SkyboxTop.jpg", AsJpeg<MakeSkyTop>});
    table.push_back({"SkyboxLeft.jpg", AsJpeg<MakeSkyLeft>});
    table.push_back({"SkyboxFront.jpg", AsJpeg<MakeSkyFront>});
    table.push_back({"SkyboxRight.jpg", AsJpeg<MakeSkyRight>});
    table.push_back({"SkyboxBack.jpg", AsJpeg<MakeSkyBack>});
    table.push_back({"terrain1.png", AsPng<MakeTerrain1Heights>});
    table.push_back({"terrain2.png", AsPng<MakeTerrain2Heights>});
    table.push_back({"terrain3.png", AsPng<MakeTerrain3Heights>});
    table.push_back({"terrain1.jpg", AsJpeg<MakeTerrain1Colours>});
    table.push_back({"terrain2.jpg", AsJpeg<MakeTerrain2Colours>});
    table.push_back({"terrain3.jpg", AsJpeg<MakeTerrain3Colours>});
    return table;
}

} // namespace

const std::vector<Entry>& ArchiveEntries() {
    static const std::vector<Entry> table = BuildTable();
    return table;
}

std::vector<Generated> MakeAll(const std::vector<Entry>& entries, uint64_t seed, int threads) {
    std::vector<Generated> results(entries.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < entries.size(); i = next++)
            results[i] = entries[i].make(seed);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return results;
}

} // namespace datagen
