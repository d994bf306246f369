// archive_test.cpp — the data archive on fixture zips written by the test: opening
// with the ".zip" retry, entry lookup, picture decoder choice, entry release after
// every load, empty and corrupt entries, and files read whole.
#include "data/DRDataFile.h"
#include "data/DRZipFile.h"
#include "support/Fixtures.h"
#include "support/MessageBoxRecorder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <png.h>

namespace {
// Two pixels, one row, three samples each: 10, 20, 30 and then 40, 50, 60. Since every sample
// differs, a single byte of the decoded picture shows whether the order survived.
std::string SmallPng() {
    PngPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.samples = {10, 20, 30, 40, 50, 60};
    return EncodePng(picture);
}

std::string SmallJpeg() {
    return EncodeJpeg(8, 8, 3, std::vector<unsigned char>(8 * 8 * 3, 128));
}

// Each test gets its own fixture object, so it works on a freshly written archive in its own
// directory and may rename or damage it without touching the other tests.
class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        archive = dir.Path("game.dat");
        // Sky.PNG has to stay the first entry, because the corruption test computes its offset
        // from the start of the file. The cut at 40 bytes keeps the 8-byte PNG signature and the
        // 25-byte IHDR chunk and ends inside the next chunk, so broken.png fails only after a
        // valid start.
        ASSERT_TRUE(WriteZip(archive, {{"Pictures/Sky.PNG", SmallPng()},
                                       {"photo.jpg", SmallJpeg()},
                                       {"both.jpg.png", SmallJpeg()},
                                       {"notes.txt", "hello archive", true},
                                       {"empty.png", ""},
                                       {"broken.png", SmallPng().substr(0, 40)}}));
    }

    // The state expected after a failed lookup, a CloseEntry(true) and every LoadImage, whether
    // that returned a picture, returned null or threw.
    void ExpectNoEntry(const DRZipFile& zip) {
        EXPECT_EQ(zip.entryData, nullptr);
        EXPECT_EQ(zip.entrySize, 0);
    }

    TempDir dir;
    std::string archive;
    MessageBoxRecorder boxes;
};

TEST_F(ArchiveTest, OpensUnderTheNameOrWithZipAppended) {
    { DRZipFile zip(archive.c_str()); }

    const std::string bare = dir.Path("other.dat");
    // Afterwards nothing exists under the bare name, so the second open can succeed only through
    // the appended ".zip". The first DRZipFile sits in its own scope so that it is gone before the
    // rename.
    ASSERT_EQ(std::rename(archive.c_str(), (bare + ".zip").c_str()), 0);
    DRZipFile zip(bare.c_str());
    EXPECT_NE(zip.archive, nullptr);
    ASSERT_TRUE(zip.OpenEntry("notes.txt"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(zip.entryData), zip.entrySize), "hello archive");
    zip.CloseEntry(true);
}

TEST_F(ArchiveTest, MissingArchiveThrows) {
    const std::string tooLong = dir.Path(std::string(600, 'x'));
    // The three names are an absent file, a file name of 600 characters and a directory; all must
    // end in the same exception.
    for (const std::string& name : {dir.Path("missing.dat"), tooLong, dir.path}) {
        try {
            DRZipFile zip(name.c_str());
            ADD_FAILURE() << "opened " << name;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.message, "ZIP file not found.");
        }
    }
    // A null name does not throw: it leaves an object without an archive, on which lookups fail
    // and LoadImage returns null.
    DRZipFile none(nullptr);
    EXPECT_EQ(none.archive, nullptr);
    EXPECT_FALSE(none.OpenEntry("notes.txt"));
    EXPECT_EQ(none.LoadImage("photo.jpg"), nullptr);
}

TEST_F(ArchiveTest, EntriesAreFoundWithoutRegardToLetterCase) {
    DRZipFile zip(archive.c_str());
    for (const char* name : {"pictures/sky.png", "PICTURES/SKY.PNG", "Pictures/Sky.PNG", "NOTES.TXT"}) {
        EXPECT_TRUE(zip.OpenEntry(name)) << name;
        EXPECT_GT(zip.entrySize, 0) << name;
        zip.CloseEntry(true);
        ExpectNoEntry(zip);
    }
    const std::string longName(300, 'a');
    // Only letter case is forgiven. A backslash does not match a slash, and neither a name without
    // its folder nor one without its extension matches.
    for (const char* name : {"Pictures\\Sky.PNG", "Sky.PNG", "notes", "", longName.c_str()}) {
        EXPECT_FALSE(zip.OpenEntry(name)) << name;
        ExpectNoEntry(zip);
    }
}

TEST_F(ArchiveTest, LoadImageChoosesTheDecoderByTheNameAndReleasesTheEntry) {
    DRZipFile zip(archive.c_str());

    // The extension test is case-sensitive although the lookup is not.
    EXPECT_EQ(zip.LoadImage("Pictures/Sky.PNG"), nullptr);
    EXPECT_EQ(zip.LoadImage("notes.txt"), nullptr);
    ExpectNoEntry(zip);

    // A missing entry first, then an existing one, on the same archive object.
    EXPECT_EQ(zip.LoadImage("missing.png"), nullptr);
    ExpectNoEntry(zip);
    DRImage* sky = zip.LoadImage("pictures/sky.png");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->width, 2);
    // With three bytes per pixel, index 3 is the first sample of the second pixel, written as 40.
    EXPECT_EQ(sky->pixels[3], 40);
    delete sky;
    ExpectNoEntry(zip);

    // JPEG bytes under a name holding both extensions decode as JPEG.
    DRImage* both = zip.LoadImage("both.jpg.png");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->width, 8);
    EXPECT_FALSE(both->hasAlpha);
    delete both;
    ExpectNoEntry(zip);

    DRImage* photo = zip.LoadImage("photo.jpg");
    ASSERT_NE(photo, nullptr);
    delete photo;
    ExpectNoEntry(zip);
    // Missing names and unknown extensions give null without a message box; only a failed decode
    // shows one.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ArchiveTest, EmptyAndTruncatedPngEntriesFailCleanly) {
    DRZipFile zip(archive.c_str());
    ASSERT_TRUE(zip.OpenEntry("empty.png"));
    EXPECT_EQ(zip.entrySize, 0);
    // An empty entry still has a non-null buffer, which tells it apart from no open entry, where
    // the size is 0 too.
    EXPECT_NE(zip.entryData, nullptr);
    zip.CloseEntry(true);

    for (const char* name : {"empty.png", "broken.png"}) {
        // Cleared for each name, so the box checked below comes from this load and not from the
        // previous one.
        boxes.boxes.clear();
        try {
            delete zip.LoadImage(name);
            ADD_FAILURE() << name << " decoded";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.message, "PNG Read Error") << name;
        }
        // Has to stop the test when it fails, since back() on an empty list is undefined.
        ASSERT_FALSE(boxes.boxes.empty()) << name;
        EXPECT_EQ(boxes.boxes.back().caption, "PNG");
        EXPECT_EQ(boxes.boxes.back().icon, MessageBoxIcon::Error);
        ExpectNoEntry(zip);
    }
    // The archive object is still usable afterwards.
    DRImage* sky = zip.LoadImage("pictures/sky.png");
    ASSERT_NE(sky, nullptr);
    delete sky;
}

TEST_F(ArchiveTest, CorruptCompressedDataGivesTheWholeBufferWithoutCrashing) {
    std::string bytes = ReadFile(archive);
    // Overwrite the deflated data of the first entry (after its 30-byte header and name).
    const size_t start = 30 + std::strlen("Pictures/Sky.PNG");
    // The name has 16 characters, so bytes 46 to 65 change; the first becomes 0xFF ^ 46 = 0xD1.
    // The headers stay intact, so the lookup still works and the recorded size is still reported.
    for (size_t i = start; i < start + 20 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xFF ^ i);
    const std::string corrupt = dir.Path("corrupt.dat");
    ASSERT_TRUE(WriteFile(corrupt, bytes));

    DRZipFile zip(corrupt.c_str());
    ASSERT_TRUE(zip.OpenEntry("pictures/sky.png"));
    EXPECT_EQ(zip.entrySize, static_cast<int>(SmallPng().size()));
    zip.CloseEntry(true);
    // Either outcome passes, a return or the PNG exception; what counts is that the entry is
    // released.
    try {
        delete zip.LoadImage("pictures/sky.png");
    } catch (const Exception& e) {
        EXPECT_STREQ(e.message, "PNG Read Error");
    }
    ExpectNoEntry(zip);
}

TEST_F(ArchiveTest, EntryClaimingFarMoreThanItsDataCanHoldIsRefused) {
    // Both headers of the stored "notes.txt" now claim about 2 GB of content.
    std::string bytes = ReadFile(archive);
    // Writes F0 F0 F0 7F, which read as little-endian is 0x7FF0F0F0 = 2146496752, still positive
    // in a signed 32-bit int.
    auto patch = [&bytes](size_t at) {
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(i == 3 ? 0x7F : 0xF0);
    };
    size_t patched = 0;
    for (size_t at = bytes.find("notes.txt"); at != std::string::npos; at = bytes.find("notes.txt", at + 1)) {
        // In a local header the name starts at byte 30 and the uncompressed size at 22; in a
        // central directory header they are at 46 and 24. The compressed size stays at the 13
        // bytes of "hello archive". Checking `at` first keeps the unsigned subtraction from
        // wrapping.
        if (at >= 30 && bytes.compare(at - 30, 4, "PK\3\4", 4) == 0) patch(at - 30 + 22), ++patched;
        if (at >= 46 && bytes.compare(at - 46, 4, "PK\1\2", 4) == 0) patch(at - 46 + 24), ++patched;
    }
    // Exactly one header of each kind must have been hit, otherwise the refusal below would prove
    // nothing.
    ASSERT_EQ(patched, 2u);
    const std::string hostile = dir.Path("hostile.dat");
    ASSERT_TRUE(WriteFile(hostile, bytes));

    DRZipFile zip(hostile.c_str());
    EXPECT_FALSE(zip.OpenEntry("notes.txt"));
    ExpectNoEntry(zip);
    // Refusing one entry leaves the others in the archive readable.
    EXPECT_TRUE(zip.OpenEntry("photo.jpg"));
    zip.CloseEntry(true);
}

TEST(DataFileTest, ReadsAWholeFileOrNothing) {
    TempDir dir;
    const std::string path = dir.Path("script.amx");
    // The pattern i * 7 contains zero bytes, at index 0 and every 256 after it, so a read that
    // stopped at a terminator would come out short.
    std::string content(70000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(WriteFile(path, content));

    DRDataFile file(path.c_str());
    DRData* data = file.Read();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->size, 70000);
    EXPECT_EQ(std::memcmp(data->data, content.data(), content.size()), 0);
    // Read closes the file itself, while the returned data belongs to the caller.
    EXPECT_EQ(file.handle, -1);
    delete data;

    for (const std::string& name : {dir.Path("missing.amx"), dir.path}) {
        DRDataFile missing(name.c_str());
        EXPECT_EQ(missing.Read(), nullptr) << name;
        EXPECT_EQ(missing.handle, -1);
    }
}
} // namespace
