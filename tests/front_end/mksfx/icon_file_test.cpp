// .ico files read for mksfx --icon: every image back with its size and
// bits, the group record that lists them, and each kind of damage refused.
#include "front_end/mksfx/icon_file.h"

#include "engine/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds .ico files in memory, reads them with sfx::readIconFile and compares the result with what
// went in. bitmap() and png() make the image bytes, ico() puts a directory in front of them, and
// sample() is the four-image file that most tests start from. The same images then go through the
// group record and back. The damage cases spoil one detail of such a file and expect an exception
// from mksfx.
void append(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> 8 * i));
}

// An icon's bitmap: its header (height twice the icon's), palette, colour
// and mask rows.
Bytes bitmap(std::uint32_t size, std::uint16_t bits) {
    Bytes bytes;
    // The height is doubled because it counts the colour rows and the mask rows together.
    append(bytes, 40, 4), append(bytes, size, 4), append(bytes, 2 * size, 4), append(bytes, 1, 2);
    append(bytes, bits, 2);
    // The zeros mean no compression and a palette of full length.
    bytes.resize(40, 0);
    // Four bytes for each colour: 8 bits give 4 << 8 = 1024 bytes, and depths above 8 have no
    // palette.
    const std::size_t palette = bits <= 8 ? 4u << bits : 0;
    // Colour and mask rows are each padded to 4 bytes. At 32 pixels and 32 bits that is (128 + 4)
    // * 32 = 4224 bytes.
    const std::size_t rows = ((size * bits + 31) / 32 * 4 + (size + 31) / 32 * 4) * size;
    bytes.resize(40 + palette + rows, 0x33);
    return bytes;
}

// A PNG file as far as the reader looks: the signature and IHDR.
Bytes png(std::uint32_t size, std::uint8_t colourType = 6) {
    Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG numbers are big-endian, unlike those of the icon directory, so append() cannot write
    // them.
    for (std::uint32_t value : {size, size})
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    // 8 bits per channel, the colour type, three zero settings, then four bytes where the CRC
    // belongs. They are not computed, so these tests count on the reader not checking it.
    bytes.insert(bytes.end(), {8, colourType, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD});
    bytes.resize(200, 0x44);
    return bytes;
}

struct Image {
    std::uint32_t size;
    Bytes bytes;
    // Goes into the directory entry and may differ from what the image bytes say; 0 leaves it
    // open.
    std::uint16_t bits;
};

Bytes ico(const std::vector<Image>& images) {
    Bytes file;
    append(file, 0, 2), append(file, 1, 2), append(file, static_cast<std::uint32_t>(images.size()), 2);
    // Image data starts behind the 6-byte header and the 16-byte entries, at 6 + 16 * 4 = 70 for
    // four images. Entries and data are written in the same order, so adding up the lengths gives
    // each offset.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const Image& image : images) {
        // A side has one byte in the entry, so 256 is written as 0.
        file.push_back(static_cast<std::uint8_t>(image.size % 256)), file.push_back(static_cast<std::uint8_t>(image.size % 256));
        file.push_back(0), file.push_back(0);
        append(file, 1, 2), append(file, image.bits, 2);
        append(file, static_cast<std::uint32_t>(image.bytes.size()), 4), append(file, offset, 4);
        offset += static_cast<std::uint32_t>(image.bytes.size());
    }
    for (const Image& image : images) file.insert(file.end(), image.bytes.begin(), image.bytes.end());
    return file;
}

// Covers a palette bitmap, a true-colour bitmap, PNG images and the 256-pixel side. The damage
// cases rely on the order: the last image ends the file.
std::vector<Image> sample() {
    return {{16, bitmap(16, 8), 8}, {32, bitmap(32, 32), 32}, {48, png(48), 32}, {256, png(256), 32}};
}

TEST(IconFile, EveryImageReadsBack) {
    const std::vector<sfx::IconImage> images = sfx::readIconFile(ico(sample()));
    ASSERT_EQ(images.size(), 4u);
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].width, sample()[i].size) << i;
        EXPECT_EQ(images[i].height, sample()[i].size) << i;
        EXPECT_EQ(images[i].bitsPerPixel, sample()[i].bits) << i;
        EXPECT_EQ(images[i].planes, 1) << i;
        EXPECT_EQ(images[i].bytes, sample()[i].bytes) << i;
    }
}

// Windows picks the image by the group's bits: left 0 in the file, they
// come from the image itself.
TEST(IconFile, BitsMissingFromAnEntryComeFromItsImage) {
    const std::vector<sfx::IconImage> images =
        sfx::readIconFile(ico({{32, bitmap(32, 4), 0}, {64, png(64, 2), 0}, {48, png(48, 6), 0}}));
    EXPECT_EQ(images[0].bitsPerPixel, 4);
    EXPECT_EQ(images[1].bitsPerPixel, 24);
    EXPECT_EQ(images[2].bitsPerPixel, 32);
}

TEST(IconFile, GroupRecordListsEveryImageByItsId) {
    const std::vector<sfx::IconImage> images = sfx::readIconFile(ico(sample()));
    const Bytes record = sfx::groupIconRecord(images, 7);
    // 14 bytes an entry instead of the file's 16, because a 2-byte id replaces the 4-byte offset.
    ASSERT_EQ(record.size(), 6u + 14 * images.size());
    EXPECT_EQ(record[6 + 14 * 3], 0) << "256 pixels are written as 0";
    const std::vector<sfx::GroupIconEntry> entries = sfx::readGroupIconRecord(record);
    ASSERT_EQ(entries.size(), images.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].width, images[i].width);
        EXPECT_EQ(entries[i].height, images[i].height);
        // Ids count up from the first one given, so the four images get 7 to 10.
        EXPECT_EQ(entries[i].id, 7 + i);
        // The low three bytes of the length are enough here: the largest image, the 32-pixel
        // bitmap, has 4264 bytes.
        const std::uint32_t size = record[6 + 14 * i + 8] | record[6 + 14 * i + 9] << 8 | record[6 + 14 * i + 10] << 16;
        EXPECT_EQ(size, images[i].bytes.size());
    }
}

struct Damage {
    const char* name;
    // A function, so that the file is built inside the running test and not while the cases are
    // being registered.
    std::function<Bytes()> file;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

Bytes good() { return ico(sample()); }

Bytes changed(std::size_t at, std::uint8_t value) {
    Bytes file = good();
    file[at] = value;
    return file;
}

class IconFileDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(IconFileDamage, IsRefused) {
    try {
        sfx::readIconFile(GetParam().file());
        // Reached when the damaged file was accepted. Any exception other than un::exception is
        // not caught here and fails the test too.
        FAIL() << "read";
    } catch (const un::exception& failure) {
        EXPECT_EQ(failure.module(), "mksfx");
        EXPECT_FALSE(failure.message().empty());
    }
}

// Offsets 0, 2 and 4 are the reserved word, the type and the count. A count of 200 ends the
// directory at 6 + 16 * 200 = 3206, still inside the file, so image bytes get read as entries. 6 +
// 15 is the top byte of the first image's offset.
INSTANTIATE_TEST_SUITE_P(
    Files, IconFileDamage,
    ::testing::Values(
        Damage{"Empty", [] { return Bytes{}; }},
        Damage{"HeaderCutShort", [] { return Bytes{0, 0, 1}; }},
        Damage{"ReservedNotZero", [] { return changed(0, 1); }},
        Damage{"CursorNotIcon", [] { return changed(2, 2); }},
        Damage{"NoImages", [] { return changed(4, 0); }},
        Damage{"MoreImagesThanEntries", [] { return changed(4, 200); }},
        Damage{"ImageBeyondTheEnd",
               [] {
                   Bytes file = good();
                   // Cuts one byte off the last PNG while its entry still claims 200.
                   file.resize(file.size() - 1);
                   return file;
               }},
        Damage{"ImageOffsetBeyondTheEnd", [] { return changed(6 + 15, 0x7F); }},
        Damage{"ImageOfEightPixels", [] { return ico({{8, bitmap(8, 32), 32}}); }},
        Damage{"BitmapOfAnotherSize", [] { return ico({{32, bitmap(48, 32), 32}}); }},
        Damage{"PngOfAnotherSize", [] { return ico({{48, png(32), 32}}); }},
        Damage{"PngWithoutHeader",
               [] {
                   Bytes image = png(32);
                   // The first letter of IHDR, after 8 bytes of signature and 4 of length.
                   image[12] = 'X';
                   return ico({{32, image, 32}});
               }},
        Damage{"PngOfUnknownColourType", [] { return ico({{32, png(32, 5), 32}}); }},
        Damage{"BitmapHeaderTooShort",
               [] {
                   Bytes image = bitmap(32, 32);
                   // The low byte of the header's own size, which becomes 12 instead of 40.
                   image[0] = 12;
                   return ico({{32, image, 32}});
               }},
        Damage{"BitmapOfTwoPlanes",
               [] {
                   Bytes image = bitmap(32, 32);
                   image[12] = 2;
                   return ico({{32, image, 32}});
               }},
        Damage{"BitmapOfSevenBits",
               [] {
                   Bytes image = bitmap(32, 8);
                   // Offset 14 holds the bits per pixel, right after the planes at 12.
                   image[14] = 7;
                   return ico({{32, image, 32}});
               }},
        Damage{"BitmapCompressed",
               [] {
                   Bytes image = bitmap(32, 8);
                   image[16] = 1;
                   return ico({{32, image, 8}});
               }},
        Damage{"BitmapRowsCutShort",
               [] {
                   Bytes image = bitmap(32, 32);
                   // ico() records the shortened length, so the directory is consistent and only
                   // the size worked out from the bitmap header shows the loss.
                   image.resize(image.size() - 1);
                   return ico({{32, image, 32}});
               }},
        Damage{"BitmapPaletteMissing",
               [] {
                   Bytes image = bitmap(32, 8);
                   // Takes off as many bytes as 256 colours need. What remains, 1192 bytes, is
                   // just enough for header and rows, so a length check that left out the palette
                   // would accept it.
                   image.resize(image.size() - 1024);
                   return ico({{32, image, 8}});
               }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

}  // namespace
