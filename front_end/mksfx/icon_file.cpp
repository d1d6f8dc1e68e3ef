#include "front_end/mksfx/icon_file.h"

#include "front_end/mksfx/byte_fields.h"

#include <algorithm>

namespace sfx {
namespace {

// The file's header and its entries; the group record has the same header.
constexpr std::size_t kHeaderType = 2;
constexpr std::size_t kHeaderCount = 4;
constexpr std::size_t kHeaderSize = 6;
constexpr std::uint16_t kIconType = 1;
constexpr std::size_t kEntryWidth = 0;
constexpr std::size_t kEntryHeight = 1;
constexpr std::size_t kEntryColourCount = 2;
constexpr std::size_t kEntryPlanes = 4;
constexpr std::size_t kEntryBitsPerPixel = 6;
constexpr std::size_t kEntryImageSize = 8;
constexpr std::size_t kEntryImageOffset = 12;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kGroupEntryId = 12;
constexpr std::size_t kGroupEntrySize = 14;
// A width or height byte of 0 means 256.
constexpr std::uint32_t kZeroSize = 256;

// PNG: the signature, then the IHDR chunk (length, type, then width and
// height big-endian, bit depth, colour type).
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kPngWidth = 16;
constexpr std::size_t kPngHeight = 20;
constexpr std::size_t kPngBitDepth = 24;
constexpr std::size_t kPngColourType = 25;
constexpr std::size_t kPngHeaderEnd = 33;
constexpr std::uint8_t kPngIhdr[] = {'I', 'H', 'D', 'R'};
// Channels of PNG colour types 0 (grey), 2 (RGB), 3 (palette), 4 (grey
// and alpha), 6 (RGBA); 0 for a type that does not exist.
constexpr std::uint32_t kPngChannels[] = {1, 0, 3, 1, 2, 0, 4};

// BITMAPINFOHEADER.
constexpr std::size_t kBitmapHeaderSize = 0;
constexpr std::size_t kBitmapWidth = 4;
constexpr std::size_t kBitmapHeight = 8;
constexpr std::size_t kBitmapPlanes = 12;
constexpr std::size_t kBitmapBitsPerPixel = 14;
constexpr std::size_t kBitmapCompression = 16;
constexpr std::size_t kBitmapColoursUsed = 32;
constexpr std::uint32_t kSmallestBitmapHeader = 40;
constexpr std::uint32_t kUncompressed = 0;  // BI_RGB
constexpr std::size_t kPaletteEntrySize = 4;

constexpr char kDamaged[] = "the icon file is damaged";

std::uint32_t sizeOfByte(std::uint8_t value) { return value == 0 ? kZeroSize : value; }

std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

// Checks a PNG image against its entry; its bits per pixel.
std::uint16_t checkPng(const IconImage& image) {
    const std::span<const std::uint8_t> png = image.bytes;
    if (png.size() < kPngHeaderEnd || !std::equal(std::begin(kPngIhdr), std::end(kPngIhdr), png.begin() + 12))
        fail(kDamaged);
    if (bigEndian32(png, kPngWidth) != image.width || bigEndian32(png, kPngHeight) != image.height)
        fail("an image of the icon file is not the size its entry gives");
    const std::uint8_t colourType = png[kPngColourType];
    if (colourType >= std::size(kPngChannels) || kPngChannels[colourType] == 0) fail(kDamaged);
    return static_cast<std::uint16_t>(png[kPngBitDepth] * kPngChannels[colourType]);
}

// Format notes: the bitmap's height counts both the colour rows and the
// 1-bit mask rows, so it is twice the icon's; every row is padded to 4
// bytes, and images of 8 or fewer bits per pixel have a palette of
// 2^bits colours unless the header gives another count.
std::uint16_t checkBitmap(const IconImage& image) {
    const FieldReader bitmap(image.bytes, kDamaged);
    const std::uint32_t headerSize = bitmap.u32(kBitmapHeaderSize);
    const std::uint32_t bits = bitmap.u16(kBitmapBitsPerPixel);
    if (headerSize < kSmallestBitmapHeader || bitmap.u16(kBitmapPlanes) != 1 ||
        bitmap.u32(kBitmapCompression) != kUncompressed ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        fail(kDamaged);
    if (bitmap.u32(kBitmapWidth) != image.width || bitmap.u32(kBitmapHeight) != 2 * image.height)
        fail("an image of the icon file is not the size its entry gives");
    const std::uint64_t colours = bitmap.u32(kBitmapColoursUsed) != 0 ? bitmap.u32(kBitmapColoursUsed)
                                  : bits <= 8                         ? 1u << bits
                                                                      : 0;
    const std::uint64_t colourRow = (std::uint64_t{image.width} * bits + 31) / 32 * 4;
    const std::uint64_t maskRow = (std::uint64_t{image.width} + 31) / 32 * 4;
    if (image.bytes.size() < headerSize + colours * kPaletteEntrySize + (colourRow + maskRow) * image.height)
        fail(kDamaged);
    return static_cast<std::uint16_t>(bits);
}

}  // namespace

std::vector<IconImage> readIconFile(std::span<const std::uint8_t> file) {
    const FieldReader icon(file, kDamaged);
    if (icon.u16(0) != 0 || icon.u16(kHeaderType) != kIconType) fail("the icon file is not an .ico file");
    const std::size_t count = icon.u16(kHeaderCount);
    if (count == 0) fail("the icon file holds no image");
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> entry = icon.span(kHeaderSize + i * kEntrySize, kEntrySize);
        const FieldReader fields(entry, kDamaged);
        const std::span<const std::uint8_t> bytes =
            icon.span(fields.u32(kEntryImageOffset), fields.u32(kEntryImageSize));
        IconImage image{sizeOfByte(entry[kEntryWidth]), sizeOfByte(entry[kEntryHeight]), entry[kEntryColourCount],
                        fields.u16(kEntryPlanes),       fields.u16(kEntryBitsPerPixel),  {bytes.begin(), bytes.end()}};
        if (std::min(image.width, image.height) < kSmallestIcon)
            fail("an image of the icon file is smaller than " + std::to_string(kSmallestIcon) + " pixels");
        const bool png = bytes.size() >= sizeof kPngSignature &&
                         std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin());
        const std::uint16_t bits = png ? checkPng(image) : checkBitmap(image);
        // Windows picks an image by the entry's bits; some files leave
        // them 0 for the reader to find in the image.
        if (image.bitsPerPixel == 0) image.bitsPerPixel = bits;
        if (image.planes == 0) image.planes = 1;
        images.push_back(std::move(image));
    }
    return images;
}

std::vector<std::uint8_t> groupIconRecord(const std::vector<IconImage>& images, std::uint16_t firstId) {
    std::vector<std::uint8_t> record;
    append16(record, 0);
    append16(record, kIconType);
    append16(record, static_cast<std::uint32_t>(images.size()));
    std::uint16_t id = firstId;
    for (const IconImage& image : images) {
        record.push_back(static_cast<std::uint8_t>(image.width % kZeroSize));
        record.push_back(static_cast<std::uint8_t>(image.height % kZeroSize));
        record.push_back(image.colourCount);
        record.push_back(0);
        append16(record, image.planes);
        append16(record, image.bitsPerPixel);
        append32(record, static_cast<std::uint32_t>(image.bytes.size()));
        append16(record, id++);
    }
    return record;
}

std::vector<GroupIconEntry> readGroupIconRecord(std::span<const std::uint8_t> record) {
    const FieldReader group(record, "the stub's group icon is damaged");
    std::vector<GroupIconEntry> entries;
    for (std::size_t i = 0; i < group.u16(kHeaderCount); ++i) {
        const std::span<const std::uint8_t> entry = group.span(kHeaderSize + i * kGroupEntrySize, kGroupEntrySize);
        entries.push_back({sizeOfByte(entry[kEntryWidth]), sizeOfByte(entry[kEntryHeight]),
                           FieldReader(entry, "").u16(kGroupEntryId)});
    }
    return entries;
}

}  // namespace sfx
