// Entries: the archive's table and the parallel maker; see Entries.h.
#include "tools/datagen/Entries.h"

#include "tools/datagen/Codec.h"
#include "tools/datagen/Models.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/Sounds.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace datagen {

namespace {

constexpr int kJpegQuality = 90;

Generated Png(Image image) {
    Generated g;
    g.bytes = EncodePng(image);
    g.preview = std::move(image);
    return g;
}

Generated Jpeg(Image image) {
    Generated g;
    g.bytes = EncodeJpeg(image, kJpegQuality);
    g.preview = std::move(image);
    return g;
}

std::vector<Entry> BuildTable() {
    std::vector<Entry> table;
    auto png = [&](const char* name, std::function<Image(uint64_t)> make) {
        table.push_back({name, [make](uint64_t seed) { return Png(make(seed)); }});
    };
    auto jpeg = [&](const char* name, std::function<Image(uint64_t)> make) {
        table.push_back({name, [make](uint64_t seed) { return Jpeg(make(seed)); }});
    };
    // The splash hands the rows to glDrawPixels, which puts the first row at the bottom, so
    // the picture is stored upside down to be seen upright; the sheet shows it as seen.
    table.push_back({"loading.jpg", [](uint64_t seed) {
                         Generated g;
                         g.preview = MakeLoading(seed);
                         g.bytes = EncodeJpeg(FlipRows(g.preview), kJpegQuality);
                         return g;
                     }});
    png("font.png", MakeFont);
    const char* skyNames[5] = {"SkyboxTop.jpg", "SkyboxLeft.jpg", "SkyboxFront.jpg", "SkyboxRight.jpg",
                               "SkyboxBack.jpg"};
    for (int face = 0; face < 5; ++face)
        jpeg(skyNames[face], [face](uint64_t seed) { return MakeSkyFace(face, seed); });
    jpeg("stars.jpg", MakeStars);
    jpeg("light.jpg", MakeLight);
    png("lensflares.png", MakeLensFlares);
    for (int frame = 0; frame < 16; ++frame) {
        char name[16];
        std::snprintf(name, sizeof name, "water%02d.jpg", frame);
        jpeg(name, [frame](uint64_t seed) { return MakeWaterFrame(frame, seed); });
    }
    jpeg("detail.jpg", MakeDetail);
    for (int island = 0; island < 3; ++island) {
        std::string stem = "terrain" + std::to_string(island + 1);
        png((stem + ".png").c_str(), [island](uint64_t seed) { return MakeIslandHeights(island, seed); });
        jpeg((stem + ".jpg").c_str(), [island](uint64_t seed) { return MakeIslandColours(island, seed); });
    }
    for (int kind = 0; kind < 3; ++kind)
        png(("trees" + std::to_string(kind + 1) + ".png").c_str(),
            [kind](uint64_t seed) { return MakeTrees(kind, seed); });
    png("fire.png", MakeFire);
    png("smoke.png", MakeSmoke);

    // Sounds and music.
    auto wav = [&](const char* name, std::function<Sound(uint64_t)> make) {
        table.push_back({name, [make](uint64_t seed) { return Generated{EncodeWav(make(seed)), Image()}; }});
    };
    auto quietly = [](Sound (*make)(uint64_t)) {
        return [make](uint64_t seed) { return StartQuietly(make(seed)); };
    };
    wav("alarm.wav", MakeAlarmSound); // starts just before a strike by itself
    wav("motor.wav", quietly(MakeMotorSound));
    wav("fire.wav", quietly(MakeFireSound));
    wav("water.wav", quietly(MakeWaterSound));
    wav("wind.wav", quietly(MakeWindSound));
    table.push_back({"dvorak.mid", [](uint64_t) { return Generated{MakeLargoSong(), Image()}; }});
    // Models, and the deck picture that carrier.3ds names as its texture map.
    auto model = [&](const char* name, Model3DS (*make)()) {
        table.push_back({name, [make](uint64_t) {
                             Generated g;
                             g.bytes = make().Bytes();
                             return g;
                         }});
    };
    jpeg(kDeckPicture, MakeDeckPicture);
    model("carrier.3ds", MakeCarrier);
    model("zero.3ds", MakeZero);
    model("wildcat.3ds", MakeWildcat);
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
