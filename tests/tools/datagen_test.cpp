// Tests of the generator's small pieces where a fault would be subtle: the seeded
// generator, tiling noise, polygon coverage, zip writing read back by the program's
// archive loader, and sound loops that join seamlessly as they are made.
// Needs bw_datagen_lib and bw_data.
#include "data/DRZipFile.h"
#include "support/SoundFixtures.h"
#include "tools/datagen/Codec.h"
#include "tools/datagen/Draw.h"
#include "tools/datagen/Entries.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/Random.h"
#include "tools/datagen/Sounds.h"
#include "tools/datagen/ZipWriter.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

using namespace datagen;

namespace {

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("bw_datagen_test_") + name)).string();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Random, SameSeedSameStreamAndNamesSeparateStreams) {
    Random a(7), b(7), c(7, "water"), d(7, "sky");
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(a.Next(), b.Next());
        differs |= c.Next() != d.Next();
        float u = a.Unit();
        b.Unit();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        int k = a.Below(5);
        b.Below(5);
        EXPECT_GE(k, 0);
        EXPECT_LT(k, 5);
    }
    EXPECT_TRUE(differs);
}

TEST(Noise, RepeatsAfterItsPeriodAndVaries) {
    float lo = 1, hi = -1;
    for (int i = 0; i < 200; ++i) {
        float x = i * 0.37f, y = i * 0.71f;
        EXPECT_NEAR(Noise2(x, y, 8, 8, 3), Noise2(x + 8, y - 16, 8, 8, 3), 1e-4f);
        EXPECT_NEAR(Fbm2(x, y, 4, 5, 3), Fbm2(x + 4, y + 4, 4, 5, 3), 1e-4f);
        EXPECT_NEAR(Fbm3(x, y, i * 0.13f, 4, 2, 4, 3), Fbm3(x - 4, y, i * 0.13f + 2, 4, 2, 4, 3), 1e-4f);
        float n = Noise2(x, y, 8, 8, 3);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_LT(lo, -0.2f);
    EXPECT_GT(hi, 0.2f);
}

TEST(Draw, PolygonCoverageMatchesArea) {
    struct Case {
        const char* what;
        std::vector<Contour> shape;
        float area;
    };
    const Case cases[] = {
        {"rectangle with fractional edges",
         {{{10.25f, 5.5f}, {30.75f, 5.5f}, {30.75f, 20.5f}, {10.25f, 20.5f}}},
         20.5f * 15},
        {"triangle", {{{4, 4}, {60, 4}, {4, 40}}}, 56.0f * 36 / 2},
        {"disc", {Ellipse(32, 32, 20, 20, 256)}, 3.14159265f * 400},
        {"ring (even-odd hole)",
         {Ellipse(32, 32, 20, 20, 256), Ellipse(32, 32, 10, 10, 256)},
         3.14159265f * 300},
    };
    for (const Case& c : cases) {
        Image mask = PolygonMask(64, 64, c.shape);
        double sum = 0;
        for (float v : mask.data) {
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            sum += v;
        }
        EXPECT_NEAR(sum, c.area, c.area * 0.01 + 1) << c.what;
    }
}

TEST(ZipWriter, ProgramReadsEntriesBackAndBytesAreReproducible) {
    Image grey(3, 2, 1, 0.5f), rgba(2, 2, 4, 1.0f);
    rgba.At(1, 1)[3] = 0;
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    std::string first = TempPath("a.zip"), second = TempPath("b.zip");
    for (const std::string& path : {first, second}) {
        ZipWriter zip(path);
        ASSERT_TRUE(zip.Ok());
        ASSERT_TRUE(zip.Add("Hello.txt", text));
        ASSERT_TRUE(zip.Add("grey.png", EncodePng(grey)));
        ASSERT_TRUE(zip.Add("alpha.png", EncodePng(rgba)));
        ASSERT_TRUE(zip.Close());
    }
    EXPECT_EQ(ReadAll(first), ReadAll(second));

    DRZipFile archive(first.c_str());
    ASSERT_TRUE(archive.OpenEntry("HELLO.TXT"));
    ASSERT_EQ(archive.entrySize, 5);
    EXPECT_EQ(0, std::memcmp(archive.entryData, "hello", 5));
    archive.CloseEntry(true);
    std::unique_ptr<DRImage> g(archive.LoadImage("grey.png"));
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->isGrey);
    EXPECT_EQ(g->width, 3);
    EXPECT_EQ(g->pixels[0], 128);
    std::unique_ptr<DRImage> a(archive.LoadImage("alpha.png"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->hasAlpha);
    EXPECT_EQ(a->pixels[15], 0);
    EXPECT_EQ(a->pixels[3], 255);
    std::filesystem::remove(first);
    std::filesystem::remove(second);
}

// Each sound is made as one loop whose end runs into its start; the archive then turns it
// to begin quietly, which would hide a step made here inside the loop, so the join is
// checked on the loop as made. The turn must keep every sample and start near zero.
TEST(Sounds, EveryLoopIsMadeSeamlessAndTurningItKeepsItWhole) {
    const struct {
        const char* name;
        Sound (*make)(uint64_t);
    } makers[] = {{"alarm", MakeAlarmSound},
                  {"motor", MakeMotorSound},
                  {"fire", MakeFireSound},
                  {"water", MakeWaterSound},
                  {"wind", MakeWindSound}};
    for (const auto& m : makers) {
        SCOPED_TRACE(m.name);
        Sound sound = m.make(kSeed);
        ASSERT_GT(sound.samples.size(), size_t(sound.rate));
        LoopJoin join = MeasureLoopJoin(sound.samples, sound.rate);
        EXPECT_LE(join.surprise, join.usualSurprise);
        EXPECT_LE(join.levelChange, std::max(join.usualLevelChange, 1.0));

        Sound turned = StartQuietly(sound);
        ASSERT_EQ(turned.samples.size(), sound.samples.size());
        EXPECT_LT(std::abs(turned.samples[0]), 0.01f);
        auto at = std::search(sound.samples.begin(), sound.samples.end(), turned.samples.begin(),
                              turned.samples.begin() + 64);
        ASSERT_NE(at, sound.samples.end());
        std::rotate(sound.samples.begin(), at, sound.samples.end());
        EXPECT_TRUE(sound.samples == turned.samples);
    }
}
