// image_test.cpp — PNG and JPEG decoding into 8-bit pictures (every PNG colour type,
// refused depths, layout, truncated and fatal input) and the alpha and grey
// conversions.
#include "data/DRZipFile.h"
#include "support/Fixtures.h"
#include "support/MessageBoxRecorder.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <png.h>

namespace {
// Loads the bytes as the archive's entry, as OpenEntry would, and decodes them.
std::unique_ptr<DRImage> Decode(const std::string& bytes, bool jpeg) {
    DRZipFile zip(nullptr);
    zip.entryData = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    std::memcpy(zip.entryData, bytes.data(), bytes.size());
    zip.entrySize = static_cast<int>(bytes.size());
    std::unique_ptr<DRImage> image(jpeg ? static_cast<DRImage*>(zip.DecodeJpeg()) : zip.DecodePng());
    EXPECT_EQ(zip.entryData, nullptr);
    return image;
}

std::vector<unsigned char> Bytes(const DRImage& image) {
    return std::vector<unsigned char>(image.pixels,
                                      image.pixels + image.width * image.height * image.BytesPerPixel());
}

using Pixels = std::vector<unsigned char>;

struct PngCase {
    const char* what;
    PngPicture picture;
    bool hasAlpha, isGrey;
    Pixels expected;
};

TEST(PngTest, EveryColourTypeDecodesToItsLayout) {
    const std::vector<PngColour> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    const std::vector<PngCase> cases = {
        {"grey", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 80, 160, 255}}, false, true, {0, 80, 160, 255}},
        {"rgb", {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}}, false, false, {1, 2, 3, 4, 5, 6}},
        {"palette",
         {3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3, 2, 1}, palette},
         false,
         false,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7, 0, 0, 255, 0, 255, 0}},
        {"palette with two transparency entries",
         {2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3}, palette, {10, 20}},
         true,
         false,
         {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 255, 9, 8, 7, 255}},
        {"grey + alpha",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 50, 7, 9}},
         true,
         false,
         {200, 200, 200, 50, 7, 7, 7, 9}},
        {"rgba",
         {1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
         true,
         false,
         {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    MessageBoxRecorder boxes;
    for (const PngCase& c : cases) {
        for (bool interlaced : {false, true}) {
            PngPicture picture = c.picture;
            picture.interlaced = interlaced;
            std::unique_ptr<DRImage> image = Decode(EncodePng(picture), false);
            ASSERT_NE(image, nullptr) << c.what;
            EXPECT_EQ(image->width, picture.width) << c.what;
            EXPECT_EQ(image->height, picture.height) << c.what;
            EXPECT_EQ(image->hasAlpha, c.hasAlpha) << c.what;
            EXPECT_EQ(image->isGrey, c.isGrey) << c.what;
            EXPECT_TRUE(image->owned);
            EXPECT_EQ(Bytes(*image), c.expected) << c.what << (interlaced ? " interlaced" : "");
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(PngTest, PaletteIndexBeyondThePaletteShowsBlack) {
    PngPicture picture(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 200, 0}, {{10, 20, 30}, {40, 50, 60}}, {128});
    MessageBoxRecorder boxes; // libpng may warn about the index
    std::unique_ptr<DRImage> image = Decode(EncodePng(picture), false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Bytes(*image), (Pixels{40, 50, 60, 255, 0, 0, 0, 255, 10, 20, 30, 128}));
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(box.caption, "PNG");
}

TEST(PngTest, SizeAndTopRowFirst) {
    PngPicture picture{256, 128, PNG_COLOR_TYPE_RGB, 8};
    picture.samples.assign(256 * 128 * 3, 0);
    for (int x = 0; x < 256; ++x) {
        picture.samples[3 * x] = 255;                   // top row red
        picture.samples[(127 * 256 + x) * 3 + 2] = 255; // bottom row blue
    }
    std::unique_ptr<DRImage> image = Decode(EncodePng(picture), false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 128);
    EXPECT_EQ(Bytes(*image), picture.samples);
}

TEST(PngTest, OtherBitDepthsAreRefused) {
    const std::vector<PngPicture> pictures = {
        {2, 1, PNG_COLOR_TYPE_RGB, 16, Pixels(12, 0x80)},
        {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01}, {{1, 2, 3}, {4, 5, 6}}},
        {8, 1, PNG_COLOR_TYPE_GRAY, 1, {0xAA}},
    };
    for (const PngPicture& picture : pictures) {
        MessageBoxRecorder boxes;
        try {
            Decode(EncodePng(picture), false);
            ADD_FAILURE() << "depth " << picture.bitDepth << " accepted";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.message, "PNG");
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "PNG bit depth not supported");
        EXPECT_EQ(boxes.boxes[0].caption, "PNG Error");
        EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::Error);
    }
}

TEST(PngTest, TruncatedOrDamagedDataThrowsReadError) {
    PngPicture picture{16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, Pixels(16 * 16 * 4, 77)};
    const std::string good = EncodePng(picture);
    std::string badCrc = good;
    badCrc[20] ^= 0x40; // inside IHDR: its checksum no longer matches
    for (const std::string& bytes :
         {good.substr(0, good.size() / 2), good.substr(0, 8), badCrc, std::string("not a picture at all")}) {
        MessageBoxRecorder boxes;
        try {
            Decode(bytes, false);
            ADD_FAILURE() << "decoded";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.message, "PNG Read Error");
        }
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().caption, "PNG");
    }
}

TEST(JpegTest, DecodesRgbAndGreyTopRowFirst) {
    for (int components : {3, 1}) {
        Pixels samples(16 * 16 * components);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16 * components; ++x)
                samples[y * 16 * components + x] = y < 8 ? 230 : 20;
        for (bool progressive : {false, true}) {
            std::unique_ptr<DRImage> image =
                Decode(EncodeJpeg(16, 16, components, samples, 95, progressive), true);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width, 16);
            EXPECT_EQ(image->height, 16);
            EXPECT_FALSE(image->hasAlpha);
            EXPECT_FALSE(image->isGrey);
            const Pixels pixels = Bytes(*image);
            EXPECT_NEAR(pixels[0], 230, 6);
            EXPECT_NEAR(pixels[1], 230, 6);
            EXPECT_NEAR(pixels.back(), 20, 6);
        }
    }
}

TEST(JpegTest, CmykAndYcckBecomeRgb) {
    // Stored as most writers store CMYK: inverted, 255 = no ink. Rows of 8 pixels:
    // red, green, blue, white, and half black.
    const unsigned char colours[][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 127}};
    const unsigned char rgb[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {127, 127, 127}};
    constexpr int kSide = 8 * 5;
    Pixels samples;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            samples.insert(samples.end(), colours[y / 8], colours[y / 8] + 4);
    for (bool ycck : {false, true}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        std::unique_ptr<DRImage> image = Decode(EncodeJpeg(kSide, kSide, 4, samples, 98, false, ycck), true);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, kSide);
        EXPECT_EQ(image->height, kSide);
        ASSERT_EQ(image->BytesPerPixel(), 3);
        for (int band = 0; band < 5; ++band) {
            const unsigned char* p = image->pixels + (size_t(band * 8 + 4) * kSide + kSide / 2) * 3;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], rgb[band][c], 12) << "band " << band << " channel " << c;
        }
    }
}

TEST(JpegTest, TruncatedPictureEndsWithAWarning) {
    Pixels noise(64 * 64 * 3);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    const std::string whole = EncodeJpeg(64, 64, 3, noise);
    MessageBoxRecorder boxes;
    std::unique_ptr<DRImage> image = Decode(whole.substr(0, whole.size() / 2), true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 64);
    ASSERT_EQ(boxes.boxes.size(), 1u); // libjpeg shows only its first warning
    EXPECT_EQ(boxes.boxes[0].caption, "JPEG");
}

TEST(JpegDeathTest, FatalErrorShowsTheBoxAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a hook the box text also goes to standard error as "JPEG: text".
    for (const std::string& bytes : {std::string(), std::string("garbage, not a JPEG")}) {
        EXPECT_EXIT(Decode(bytes, true), ::testing::ExitedWithCode(1), "JPEG: ");
    }
}

struct ConversionCase {
    const char* what;
    void (*convert)(DRImage&);
    Pixels expected;
};

std::unique_ptr<DRImage> Picture(bool hasAlpha, bool isGrey, Pixels pixels, int width) {
    auto image = std::make_unique<DRImage>(hasAlpha, isGrey, true);
    image->width = width;
    image->height = static_cast<int>(pixels.size()) / width / image->BytesPerPixel();
    image->pixels = static_cast<unsigned char*>(std::malloc(pixels.size()));
    std::memcpy(image->pixels, pixels.data(), pixels.size());
    return image;
}

TEST(ConversionTest, GreyPicturesBecomeRgba) {
    const std::vector<ConversionCase> cases = {
        {"GreyToAlpha", [](DRImage& i) { i.GreyToAlpha(); }, {255, 255, 255, 80, 255, 255, 255, 0}},
        {"ExpandGrey", [](DRImage& i) { i.ExpandGrey(); }, {80, 80, 80, 80, 0, 0, 0, 0}},
        {"SetAlpha with itself", [](DRImage& i) { i.SetAlpha(&i); }, {80, 80, 80, 80, 0, 0, 0, 0}},
    };
    for (const ConversionCase& c : cases) {
        auto grey = Picture(false, true, {80, 0}, 1);
        c.convert(*grey);
        EXPECT_TRUE(grey->hasAlpha) << c.what;
        EXPECT_FALSE(grey->isGrey) << c.what;
        EXPECT_EQ(Bytes(*grey), c.expected) << c.what;

        // Grey-only conversions leave an RGB picture alone.
        if (c.convert != cases[2].convert) {
            auto rgb = Picture(false, false, {1, 2, 3}, 1);
            c.convert(*rgb);
            EXPECT_FALSE(rgb->hasAlpha) << c.what;
            EXPECT_EQ(Bytes(*rgb), (Pixels{1, 2, 3})) << c.what;
        }
    }
}

TEST(ConversionTest, SetAlphaTakesGreyLevelsOrAlphaFromTheMask) {
    auto greyMask = Picture(false, true, {7, 9}, 2);
    auto rgbaMask = Picture(true, false, {0, 0, 0, 11, 0, 0, 0, 13}, 2);

    auto rgb = Picture(false, false, {1, 2, 3, 4, 5, 6}, 2);
    rgb->SetAlpha(rgbaMask.get());
    EXPECT_EQ(Bytes(*rgb), (Pixels{1, 2, 3, 11, 4, 5, 6, 13}));

    auto rgba = Picture(true, false, {1, 2, 3, 4, 5, 6, 7, 8}, 2);
    rgba->SetAlpha(greyMask.get());
    EXPECT_EQ(Bytes(*rgba), (Pixels{1, 2, 3, 7, 5, 6, 7, 9}));

    // A mask of another size or without grey or alpha changes nothing.
    auto wide = Picture(false, true, {1, 2, 3}, 3);
    auto rgbMask = Picture(false, false, {1, 2, 3, 4, 5, 6}, 2);
    rgba->SetAlpha(wide.get());
    rgba->SetAlpha(rgbMask.get());
    EXPECT_EQ(Bytes(*rgba), (Pixels{1, 2, 3, 7, 5, 6, 7, 9}));
}
} // namespace
