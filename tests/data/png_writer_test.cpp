// png_writer_test.cpp — PNG writing: every layout the writer takes comes back from the
// file as it went in (bottom-up rows turned over), and pictures or files it cannot write
// give false, a reason and no file.
#include "data/DRPngWriter.h"
#include "support/Fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {
using Pixels = std::vector<unsigned char>;

struct RoundTrip {
    const char* what;
    int width, height, channels;
    bool bottomUp;
    Pixels pixels;   // as given to the writer
    Pixels expected; // as stored in the file, top row first
};
} // namespace

TEST(PngWriter, EveryLayoutComesBackFromTheFile) {
    const std::vector<RoundTrip> cases = {
        {"grey", 2, 2, 1, false, {0, 80, 160, 255}, {0, 80, 160, 255}},
        {"grey + alpha", 2, 1, 2, false, {200, 50, 7, 9}, {200, 50, 7, 9}},
        {"rgb", 2, 1, 3, false, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"rgba", 1, 2, 4, false, {10, 20, 30, 40, 50, 60, 70, 0}, {10, 20, 30, 40, 50, 60, 70, 0}},
        {"rgb read back by OpenGL, bottom row first",
         3,
         2,
         3,
         true,
         {1, 1, 1, 2, 2, 2, 3, 3, 3, 7, 7, 7, 8, 8, 8, 9, 9, 9},
         {7, 7, 7, 8, 8, 8, 9, 9, 9, 1, 1, 1, 2, 2, 2, 3, 3, 3}},
    };
    TempDir dir;
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        DRPngWriter::Picture picture;
        picture.width = c.width;
        picture.height = c.height;
        picture.channels = c.channels;
        picture.pixels = c.pixels.data();
        picture.bottomUp = c.bottomUp;
        std::string error;
        const std::string path = dir.Path("picture.png");
        ASSERT_TRUE(DRPngWriter::WriteFile(path, picture, &error)) << error;
        const PngFile file = ReadPngFile(path);
        EXPECT_EQ(file.width, c.width);
        EXPECT_EQ(file.height, c.height);
        EXPECT_EQ(file.channels, c.channels);
        EXPECT_EQ(file.pixels, c.expected);
    }
}

TEST(PngWriter, RefusesWhatItCannotWriteAndLeavesNoFile) {
    TempDir dir;
    const Pixels pixels(64 * 3, 128);
    DRPngWriter::Picture good;
    good.width = 8;
    good.height = 8;
    good.channels = 3;
    good.pixels = pixels.data();
    struct Case {
        const char* what;
        DRPngWriter::Picture picture;
        std::string path;
    };
    auto with = [&](auto change) {
        DRPngWriter::Picture p = good;
        change(p);
        return p;
    };
    const std::vector<Case> cases = {
        {"five channels", with([](auto& p) { p.channels = 5; }), dir.Path("a.png")},
        {"no pixels", with([](auto& p) { p.pixels = nullptr; }), dir.Path("b.png")},
        {"zero width", with([](auto& p) { p.width = 0; }), dir.Path("c.png")},
        {"negative height", with([](auto& p) { p.height = -3; }), dir.Path("d.png")},
        {"a folder that does not exist", good, dir.Path("missing/e.png")},
        {"a folder in place of the file", good, dir.path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(DRPngWriter::WriteFile(c.path, c.picture, &error));
        EXPECT_FALSE(error.empty());
        if (c.path != dir.path) {
            EXPECT_FALSE(std::filesystem::exists(c.path));
        }
    }
    // A file that cannot take the bytes: /dev/full fails every write.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::string error;
    EXPECT_FALSE(DRPngWriter::Write(full, good, &error));
    EXPECT_FALSE(error.empty());
    std::fclose(full);
}
