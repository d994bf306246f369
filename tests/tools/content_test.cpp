// Tests of the generated data archive, read through the program's own archive and picture
// loaders: every picture is there with its kind and size, and the properties the scenes
// rely on hold (islands, sky seams, tiling and looping sea, detail level, tree sprites,
// font cells). Also checks that generating again gives the same bytes.
// Needs bw_data, the archive in BW_RUN_DIR and the generator program (BW_DATAGEN).
#include "data/DRZipFile.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::string ArchivePath() {
    const char* dir = std::getenv("BW_RUN_DIR");
    return std::string(dir ? dir : ".") + "/Brakewater!.dat";
}

std::unique_ptr<DRImage> Load(const char* name) {
    DRZipFile archive(ArchivePath().c_str());
    return std::unique_ptr<DRImage>(archive.LoadImage(name));
}

int At(const DRImage& image, int x, int y, int c = 0) {
    return image.pixels[(size_t(y) * image.width + x) * image.BytesPerPixel() + c];
}

// Mean absolute difference per channel between two lines of pixels, given by functions
// from index to (x, y) in each picture.
template <class A, class B> double LineDifference(const DRImage& p, A a, const DRImage& q, B b, int n) {
    double sum = 0;
    int channels = p.BytesPerPixel();
    for (int i = 0; i < n; ++i) {
        auto [ax, ay] = a(i);
        auto [bx, by] = b(i);
        for (int c = 0; c < channels; ++c)
            sum += std::abs(At(p, ax, ay, c) - At(q, bx, by, c));
    }
    return sum / (n * channels);
}

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

enum Kind { Grey, Rgb, Rgba };

} // namespace

TEST(Content, EveryPictureDecodesWithItsKindAndSize) {
    struct Expect {
        std::string name;
        Kind kind;
        int width, height;
    };
    std::vector<Expect> pictures = {{"loading.jpg", Rgb, 512, 384},     {"font.png", Grey, 256, 256},
                                    {"SkyboxTop.jpg", Rgb, 512, 512},   {"SkyboxLeft.jpg", Rgb, 512, 512},
                                    {"SkyboxFront.jpg", Rgb, 512, 512}, {"SkyboxRight.jpg", Rgb, 512, 512},
                                    {"SkyboxBack.jpg", Rgb, 512, 512},  {"stars.jpg", Rgb, 512, 512},
                                    {"light.jpg", Rgb, 256, 256},       {"lensflares.png", Rgb, 256, 256},
                                    {"detail.jpg", Rgb, 256, 256},      {"fire.png", Grey, 128, 128},
                                    {"smoke.png", Grey, 128, 128}};
    for (int k = 0; k < 16; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "water%02d.jpg", k);
        pictures.push_back({name, Rgb, 256, 256});
    }
    for (int i = 1; i <= 3; ++i) {
        pictures.push_back({"terrain" + std::to_string(i) + ".png", Grey, 256, 256});
        pictures.push_back({"terrain" + std::to_string(i) + ".jpg", Rgb, 512, 512});
        pictures.push_back({"trees" + std::to_string(i) + ".png", Rgba, 256, 256});
    }
    DRZipFile archive(ArchivePath().c_str());
    for (const Expect& e : pictures) {
        std::unique_ptr<DRImage> image(archive.LoadImage(e.name.c_str()));
        ASSERT_TRUE(image) << e.name;
        EXPECT_EQ(image->isGrey, e.kind == Grey) << e.name;
        EXPECT_EQ(image->hasAlpha, e.kind == Rgba) << e.name;
        EXPECT_EQ(image->width, e.width) << e.name;
        EXPECT_EQ(image->height, e.height) << e.name;
    }
}

TEST(Content, IslandsRiseFromAZeroBorderAboveWaterAndTreeLine) {
    struct Island {
        const char* heights;
        const char* colours;
        int water, treeLine;
    };
    const Island islands[] = {{"terrain1.png", "terrain1.jpg", 32, 240},
                              {"terrain2.png", "terrain2.jpg", 32, 224},
                              {"terrain3.png", "terrain3.jpg", 86, 171}};
    for (const Island& island : islands) {
        std::unique_ptr<DRImage> h = Load(island.heights), c = Load(island.colours);
        ASSERT_TRUE(h && c);
        int n = h->width, land = 0, trees = 0, border = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                int p = At(*h, x, y);
                land += p > island.water;
                trees += p >= island.treeLine;
                if (x == 0 || y == 0 || x == n - 1 || y == n - 1) border = std::max(border, p);
            }
        EXPECT_EQ(border, 0) << island.heights;
        EXPECT_GE(trees, 2000) << island.heights;
        EXPECT_GE(land, 8000) << island.heights;
        // The colour map lies the same way round: high ground is land-coloured (sand, grass,
        // forest and rock have more green than blue), open sea is blue.
        int landRight = 0, landSeen = 0, seaRight = 0, seaSeen = 0;
        for (int y = 0; y < n; y += 3)
            for (int x = 0; x < n; x += 3) {
                int p = At(*h, x, y), cx = 2 * x + 1, cy = 2 * y + 1;
                int green = At(*c, cx, cy, 1), blue = At(*c, cx, cy, 2);
                if (p > island.water + 20) landSeen++, landRight += green > blue;
                if (p == 0) seaSeen++, seaRight += blue > green;
            }
        EXPECT_GT(landRight, landSeen * 95 / 100) << island.colours;
        EXPECT_GT(seaRight, seaSeen * 95 / 100) << island.colours;
    }
}

TEST(Content, SkyFacesAgreeAlongEverySharedEdge) {
    const char* names[5] = {"SkyboxTop.jpg", "SkyboxLeft.jpg", "SkyboxFront.jpg", "SkyboxRight.jpg",
                            "SkyboxBack.jpg"};
    std::unique_ptr<DRImage> f[5];
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(f[i] = Load(names[i])) << names[i];
    const int n = 512, e = n - 1;
    using P = std::pair<int, int>;
    struct Seam {
        const char* what;
        int a, b;
        std::function<P(int)> pa, pb;
    };
    // Sides run left, front, right, back around the box; each top edge meets the top face.
    const Seam seams[] = {
        {"left|front", 1, 2,
         [&](int i) {
             return P{e, i};
         },
         [&](int i) {
             return P{0, i};
         }},
        {"front|right", 2, 3,
         [&](int i) {
             return P{e, i};
         },
         [&](int i) {
             return P{0, i};
         }},
        {"right|back", 3, 4,
         [&](int i) {
             return P{e, i};
         },
         [&](int i) {
             return P{0, i};
         }},
        {"back|left", 4, 1,
         [&](int i) {
             return P{e, i};
         },
         [&](int i) {
             return P{0, i};
         }},
        {"left/top", 1, 0,
         [&](int i) {
             return P{i, 0};
         },
         [&](int i) {
             return P{i, e};
         }},
        {"front/top", 2, 0,
         [&](int i) {
             return P{i, 0};
         },
         [&](int i) {
             return P{e, e - i};
         }},
        {"right/top", 3, 0,
         [&](int i) {
             return P{i, 0};
         },
         [&](int i) {
             return P{e - i, 0};
         }},
        {"back/top", 4, 0,
         [&](int i) {
             return P{i, 0};
         },
         [&](int i) {
             return P{0, i};
         }},
    };
    for (const Seam& s : seams)
        EXPECT_LT(LineDifference(*f[s.a], s.pa, *f[s.b], s.pb, n), 4.0) << s.what;
}

TEST(Content, SeaFramesTileAndLoop) {
    std::unique_ptr<DRImage> frames[16];
    for (int k = 0; k < 16; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "water%02d.jpg", k);
        ASSERT_TRUE(frames[k] = Load(name)) << name;
    }
    using P = std::pair<int, int>;
    const int n = 256;
    for (int k = 0; k < 16; ++k) {
        const DRImage& w = *frames[k];
        // Across the wrap the picture changes no more than between neighbouring lines inside
        // it; a seam would jump between unrelated lines.
        double insideX = 0, insideY = 0;
        for (int j = 0; j + 1 < n; ++j) {
            insideX = std::max(insideX, LineDifference(
                                            w,
                                            [&](int i) {
                                                return P{j, i};
                                            },
                                            w,
                                            [&](int i) {
                                                return P{j + 1, i};
                                            },
                                            n));
            insideY = std::max(insideY, LineDifference(
                                            w,
                                            [&](int i) {
                                                return P{i, j};
                                            },
                                            w,
                                            [&](int i) {
                                                return P{i, j + 1};
                                            },
                                            n));
        }
        double wrapX = LineDifference(
            w,
            [&](int i) {
                return P{n - 1, i};
            },
            w,
            [&](int i) {
                return P{0, i};
            },
            n);
        double wrapY = LineDifference(
            w,
            [&](int i) {
                return P{i, n - 1};
            },
            w,
            [&](int i) {
                return P{i, 0};
            },
            n);
        EXPECT_LE(wrapX, insideX) << "frame " << k;
        EXPECT_LE(wrapY, insideY) << "frame " << k;
    }
    auto step = [&](const DRImage& a, const DRImage& b) {
        double sum = 0;
        for (int y = 0; y < n; ++y)
            sum += LineDifference(
                a,
                [&](int i) {
                    return P{i, y};
                },
                b,
                [&](int i) {
                    return P{i, y};
                },
                n);
        return sum / n;
    };
    double largest = 0, smallest = 1e9;
    for (int k = 0; k < 15; ++k) {
        double d = step(*frames[k], *frames[k + 1]);
        largest = std::max(largest, d);
        smallest = std::min(smallest, d);
    }
    EXPECT_GT(smallest, 0.5) << "the sea moves";
    EXPECT_LE(step(*frames[15], *frames[0]), largest * 1.1);
}

TEST(Content, GlowsAndSpritesFadeToBlackAtEveryTileEdge) {
    // Drawn additively or with their grey as alpha: a lit edge would show the quad.
    struct Case {
        const char* name;
        int tile;
        int tolerance; // JPEG ringing
    };
    const Case cases[] = {{"light.jpg", 256, 6},
                          {"lensflares.png", 128, 0},
                          {"stars.jpg", 128, 6},
                          {"fire.png", 128, 0},
                          {"smoke.png", 128, 0}};
    for (const Case& c : cases) {
        std::unique_ptr<DRImage> image = Load(c.name);
        ASSERT_TRUE(image) << c.name;
        int brightest = 0, centre = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                int tx = x % c.tile, ty = y % c.tile;
                bool edge = tx == 0 || ty == 0 || tx == c.tile - 1 || ty == c.tile - 1;
                for (int ch = 0; ch < image->BytesPerPixel(); ++ch) {
                    if (edge) brightest = std::max(brightest, At(*image, x, y, ch));
                    if (tx == c.tile / 2 && ty == c.tile / 2) centre = std::max(centre, At(*image, x, y, ch));
                }
            }
        EXPECT_LE(brightest, c.tolerance) << c.name;
        EXPECT_GT(centre, 60) << c.name << " has something in the middle of a tile";
    }
}

TEST(Content, DetailAveragesMidGrey) {
    std::unique_ptr<DRImage> d = Load("detail.jpg");
    ASSERT_TRUE(d);
    double sum = 0;
    int lo = 255, hi = 0;
    for (int i = 0; i < d->width * d->height * 3; ++i) {
        sum += d->pixels[i];
        lo = std::min(lo, int(d->pixels[i]));
        hi = std::max(hi, int(d->pixels[i]));
    }
    EXPECT_NEAR(sum / (d->width * d->height * 3), 128.0, 4.0);
    EXPECT_GT(hi - lo, 12) << "some texture";
    EXPECT_LT(hi - lo, 120) << "low contrast";
}

TEST(Content, TreeSpritesStandOnOpaqueTrunksInClearTiles) {
    for (const char* name : {"trees1.png", "trees2.png", "trees3.png"}) {
        std::unique_ptr<DRImage> t = Load(name);
        ASSERT_TRUE(t) << name;
        for (int tile = 0; tile < 4; ++tile) {
            int ox = (tile % 2) * 128, oy = (tile / 2) * 128;
            // Trunk foot: opaque at the bottom centre.
            EXPECT_EQ(At(*t, ox + 64, oy + 127, 3), 255) << name << " tile " << tile;
            EXPECT_EQ(At(*t, ox + 63, oy + 126, 3), 255) << name << " tile " << tile;
            // Background: the bottom corners and most of the tile's border are clear.
            int clear = 0, border = 0;
            for (int i = 0; i < 128; ++i)
                for (auto [x, y] : {std::pair{i, 0}, std::pair{0, i}, std::pair{127, i}}) {
                    ++border;
                    clear += At(*t, ox + x, oy + y, 3) == 0;
                }
            EXPECT_EQ(At(*t, ox, oy + 127, 3), 0) << name;
            EXPECT_EQ(At(*t, ox + 127, oy + 127, 3), 0) << name;
            EXPECT_GT(clear, border * 8 / 10) << name << " tile " << tile;
        }
        // Clear pixels next to the tree carry its colour, not black, so filtering shows no fringe.
        double fringe = 0;
        int count = 0;
        for (int y = 1; y < 255; ++y)
            for (int x = 1; x < 255; ++x)
                if (At(*t, x, y, 3) == 0 && (At(*t, x + 1, y, 3) > 128 || At(*t, x - 1, y, 3) > 128)) {
                    fringe += At(*t, x, y, 0) + At(*t, x, y, 1) + At(*t, x, y, 2);
                    ++count;
                }
        ASSERT_GT(count, 0);
        EXPECT_GT(fringe / count, 60.0) << name;
    }
}

TEST(Content, FontCellsHoldGlyphsWithinTheAdvance) {
    std::unique_ptr<DRImage> font = Load("font.png");
    ASSERT_TRUE(font);
    for (int k = 0; k < 256; ++k) {
        int code = 32 + k;
        int ox = (k % 16) * 16, oy = (k / 16) * 16, ink = 0, outside = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                int v = At(*font, ox + x, oy + y);
                ink += v > 64;
                if (x >= 10) outside = std::max(outside, v);
            }
        bool printable = (code >= 33 && code <= 126) || (code >= 161 && code <= 255);
        if (printable) {
            EXPECT_GT(ink, 0) << "code " << code;
        } else if (code == 32 || code == 160 || code > 255 || (code >= 127 && code < 160)) {
            EXPECT_EQ(ink, 0) << "code " << code;
        }
        EXPECT_EQ(outside, 0) << "code " << code;
    }
}

TEST(Content, GeneratingAgainGivesTheSameArchive) {
    std::string path = (std::filesystem::temp_directory_path() / "bw_content_test_again.dat").string();
    std::filesystem::remove(path);
    // One worker instead of several: the result must not depend on scheduling either.
    std::string command = std::string("\"") + BW_DATAGEN + "\" --archive \"" + path + "\" --threads 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<char> again = ReadAll(path), built = ReadAll(ArchivePath());
    EXPECT_FALSE(built.empty());
    EXPECT_TRUE(again == built) << "sizes " << again.size() << " and " << built.size();
    std::filesystem::remove(path);
}
