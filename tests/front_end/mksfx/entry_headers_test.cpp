// The headers mksfx writes: DOS times and their clamps, the time blocks,
// where Zip64 stands, the attributes, flags and versions.
#include "front_end/mksfx/entry_headers.h"

#include "zip/extra_field.h"
#include "zip/piece_index_field.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the local and central ZIP headers that sfx builds for an entry against values worked out
// by hand. Table-driven cases put times, sizes and offsets on both sides of the limits of their
// fields, and le() spells out the expected extra-field bytes. file() and deflated() supply the two
// inputs of a header, the source entry and what was written of it, and the tests alter the fields
// they are about. Blocks are also read back through the format::zip readers, so writer and reader
// are held to one layout.
constexpr std::uint64_t kMarker = 0xFFFFFFFF;

struct DosCase {
    const char* name;
    std::int64_t seconds;  // UTC
    int year, month, day, hours, minutes, seconds2;  // the fields expected, seconds rounded down to even
};

class DosTimes : public testing::TestWithParam<DosCase> {};

TEST_P(DosTimes, InUtcClampedToTheYearsTheyHold) {
    const DosCase& c = GetParam();
    // With true the fields come out in UTC, so the expected values do not depend on the time zone
    // of the machine running the test.
    const sfx::DosDateTime dos = sfx::dosDateTime(c.seconds, true);
    // Years since 1980 start at bit 9, the month at bit 5, the day at bit 0: 2011-03-13 is 31 << 9
    // | 3 << 5 | 13 = 15981.
    EXPECT_EQ(dos.date, (c.year - 1980) << 9 | c.month << 5 | c.day);
    // Five bits cannot hold 59, so seconds are stored halved: 07:06:42 is 7 << 11 | 6 << 5 | 21 =
    // 14549, and 07:06:43 gives the same word.
    EXPECT_EQ(dos.time, c.hours << 11 | c.minutes << 5 | c.seconds2 / 2);
}

// Times outside 1980 to 2107 become the nearest moment the format can hold instead of wrapping in
// the seven-bit year. 4107542400 is 59 days into 2100, which is 1 March because that year has no
// 29 February.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosTimes,
    testing::Values(DosCase{"ordinary", 1300000002, 2011, 3, 13, 7, 6, 42},
                    DosCase{"oddSecondRoundedDown", 1300000003, 2011, 3, 13, 7, 6, 42},
                    DosCase{"leapDay", 1709208000, 2024, 2, 29, 12, 0, 0},
                    DosCase{"centuryNotLeap", 4107542400, 2100, 3, 1, 0, 0, 0},
                    DosCase{"firstMoment", 315532800, 1980, 1, 1, 0, 0, 0},
                    DosCase{"justBefore1980", 315532799, 1980, 1, 1, 0, 0, 0},
                    DosCase{"before1970", -1, 1980, 1, 1, 0, 0, 0},
                    DosCase{"farPast", -500000000000, 1980, 1, 1, 0, 0, 0},
                    DosCase{"lastMoment", 4354819198, 2107, 12, 31, 23, 59, 58},
                    DosCase{"after2107", 4354819200, 2107, 12, 31, 23, 59, 58},
                    DosCase{"farFuture", 1000000000000, 2107, 12, 31, 23, 59, 58}),
    [](const testing::TestParamInfo<DosCase>& info) { return info.param.name; });

// Lowest byte first, as ZIP stores its numbers: le(0x5455, 2) gives the bytes 55 54. A length of
// at most 8 keeps the shift below the 64 bits of the value.
std::string le(std::uint64_t value, int length) {
    std::string bytes;
    for (int i = 0; i < length; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

struct TimeBlockCase {
    const char* name;
    std::int64_t seconds;
    bool extended;  // 0x5455 holds it
};

class TimeBlocks : public testing::TestWithParam<TimeBlockCase> {};

// Either block holds the time, exactly one of them, and reading the blocks
// back gives the time to the second.
TEST_P(TimeBlocks, HoldTheTimeWhereTheirRangeAllows) {
    const TimeBlockCase& c = GetParam();
    const std::string extended = sfx::extendedTimestampBlock(c.seconds);
    const std::string ntfs = sfx::ntfsTimesBlock(c.seconds);
    if (c.extended) {
        // Five data bytes: the flag byte 1, for a modification time alone, then the signed 32-bit
        // seconds. A time before 1970 goes in as two's complement, so -86400 is 0xFFFEAE80,
        // written 80 AE FE FF.
        EXPECT_EQ(extended, le(0x5455, 2) + le(5, 2) + "\x01" + le(static_cast<std::uint32_t>(c.seconds), 4));
        EXPECT_EQ(ntfs, "");
    } else {
        EXPECT_EQ(extended, "");
        // 4 bytes of block header and 32 of data; the test below spells them out.
        EXPECT_EQ(ntfs.size(), 36u);
    }
    // One of the two strings is empty here, so joining them gives an extra field with a single
    // block, whichever kind it is.
    const std::optional<std::uint64_t> time = format::zip::modificationFileTime(extended + ntfs);
    ASSERT_TRUE(time.has_value());
    // The reader returns 100-nanosecond ticks since 1601. Dividing by 10000000 gives seconds, and
    // 11644473600 is the number of seconds from 1601 to 1970.
    EXPECT_EQ(static_cast<std::int64_t>(*time / 10000000) - 11644473600, c.seconds);
}

// The switch between the blocks is exactly the signed 32-bit range: -2147483648 and 2147483647
// still use 0x5455, and one second further on either side needs the NTFS block.
INSTANTIATE_TEST_SUITE_P(Cases, TimeBlocks,
                         testing::Values(TimeBlockCase{"ordinary", 1300000003, true},
                                         TimeBlockCase{"before1970", -86400, true},
                                         TimeBlockCase{"earliestExtended", -2147483648, true},
                                         TimeBlockCase{"latestExtended", 2147483647, true},
                                         TimeBlockCase{"before1901", -2147483649, false},
                                         TimeBlockCase{"after2038", 2147483648, false},
                                         TimeBlockCase{"year2200", 7258118400, false}),
                         [](const testing::TestParamInfo<TimeBlockCase>& info) { return info.param.name; });

TEST(TimeBlocks, NtfsKeepsOnlyTheModificationTime) {
    const std::string ntfs = sfx::ntfsTimesBlock(2147483648);
    const std::uint64_t ticks = (2147483648ull + 11644473600ull) * 10000000ull;
    // Four reserved bytes, then attribute 1 with 24 bytes: modification, access and creation time.
    // The last two stay 0, since the source has only the one time to give.
    EXPECT_EQ(ntfs, le(0x000A, 2) + le(32, 2) + le(0, 4) + le(1, 2) + le(24, 2) + le(ticks, 8) + le(0, 8) + le(0, 8));
}

sfx::SourceEntry file(const std::string& name, std::uint64_t size) {
    sfx::SourceEntry entry;
    entry.name = name;
    entry.size = size;
    entry.modified = 1300000002;
    // Permission bits alone; the header code has to add the file type, which the attribute test
    // relies on.
    entry.mode = 0755;
    return entry;
}

sfx::WrittenEntry deflated(std::uint64_t compressed, std::uint64_t offset) {
    sfx::WrittenEntry written;
    written.method = format::zip::kMethodDeflated;
    written.crc32 = 0x12345678;
    written.compressedSize = compressed;
    written.localHeaderOffset = offset;
    return written;
}

// The central block lists only the values that do not fit, in the order size, compressed size,
// offset. The local header has no offset field, so a large offset alone never calls for a block
// there.
struct Zip64Case {
    const char* name;
    std::uint64_t size, compressed, offset;
    std::string centralZip64;  // the Zip64 block's data in the central header, empty for none
    bool localZip64;
};

class Zip64Placement : public testing::TestWithParam<Zip64Case> {};

TEST_P(Zip64Placement, StandsExactlyWhereAFieldCannotHoldItsValue) {
    const Zip64Case& c = GetParam();
    const sfx::SourceEntry source = file("big.bin", c.size);
    const sfx::WrittenEntry written = deflated(c.compressed, c.offset);
    const format::zip::CentralHeader central = sfx::centralHeader(source, written, {});
    const format::zip::LocalHeader local = sfx::localHeader(source, written, {});
    const std::optional<std::string_view> centralBlock = format::zip::findExtraBlock(central.extraField, 0x0001);
    EXPECT_EQ(centralBlock.value_or(""), c.centralZip64);
    // Tells a missing block from one that is present but empty, which value_or above makes look
    // alike.
    EXPECT_EQ(centralBlock.has_value(), !c.centralZip64.empty());
    // Does what a reader does: start from the 32-bit fields and let the Zip64 block replace those
    // at the marker. The true values must come back whether or not there is a block.
    format::zip::Zip64Fields fields{central.uncompressedSize, central.compressedSize, central.localHeaderOffset, 0};
    format::zip::applyZip64(central.extraField, fields);
    EXPECT_EQ(fields.uncompressedSize, c.size);
    EXPECT_EQ(fields.compressedSize, c.compressed);
    EXPECT_EQ(fields.localHeaderOffset, c.offset);
    const std::optional<std::string_view> localBlock = format::zip::findExtraBlock(local.extraField, 0x0001);
    // Must stop the test on a mismatch, because the block is dereferenced below.
    ASSERT_EQ(localBlock.has_value(), c.localZip64);
    if (c.localZip64) {
        // The local block holds both sizes even when only one is too large. For a size at the
        // marker and 5000 compressed bytes, 5000 goes into the block too and both 32-bit fields
        // hold the marker.
        EXPECT_EQ(*localBlock, le(c.size, 8) + le(c.compressed, 8));
        EXPECT_EQ(local.uncompressedSize, kMarker);
        EXPECT_EQ(local.compressedSize, kMarker);
        // The compressed size is patched in there for a pieced entry.
        EXPECT_EQ(local.extraField.substr(sfx::kZip64LocalCompressedAt, 8), le(c.compressed, 8));
    } else {
        EXPECT_EQ(local.uncompressedSize, c.size);
        EXPECT_EQ(local.compressedSize, c.compressed);
    }
    // A block in either header raises the version in both. With the offset at 0x100000000 only the
    // central header has a block, yet the local one must say 45 as well; 20 is what deflate needs.
    const bool zip64 = c.localZip64 || !c.centralZip64.empty();
    EXPECT_EQ(central.versionNeeded, zip64 ? 45 : 20);
    EXPECT_EQ(local.versionNeeded, central.versionNeeded);
}

// 0xFFFFFFFF itself counts as too large, since it is the marker: an offset of 0xFFFFFFFE needs no
// block and the next one does. The local header changes over earlier, somewhere between 0xFFE00000
// and 0xFFFF0000.
INSTANTIATE_TEST_SUITE_P(
    Cases, Zip64Placement,
    testing::Values(Zip64Case{"none", 1000, 500, 100, "", false},
                    Zip64Case{"largestWithout", 0xFFE00000, 0xFFE00000, 0xFFFFFFFE, "", false},
                    Zip64Case{"offsetAtTheMarker", 1000, 500, kMarker, le(kMarker, 8), false},
                    Zip64Case{"offsetBeyond", 1000, 500, 0x100000000, le(0x100000000, 8), false},
                    // Stored blocks may carry the data past 32 bits.
                    Zip64Case{"sizeNearTheMarker", 0xFFFF0000, 0xFFFF0000, 0, "", true},
                    Zip64Case{"sizeAtTheMarker", kMarker, 5000, 0, le(kMarker, 8), true},
                    Zip64Case{"sizeBeyond", 4500000000, 5000, 0, le(4500000000, 8), true},
                    Zip64Case{"allThree", 4500000000, 4500100000, 0x100000001,
                              le(4500000000, 8) + le(4500100000, 8) + le(0x100000001, 8), true}),
    [](const testing::TestParamInfo<Zip64Case>& info) { return info.param.name; });

TEST(EntryHeaders, MadeOnUnixWithTheModeAndTheFolderBit) {
    sfx::SourceEntry folder = file("docs/", 0);
    folder.folder = true;
    const format::zip::CentralHeader folderHeader = sfx::centralHeader(folder, {}, {});
    // The high byte 3 says Unix, which tells readers to look for a mode in the external
    // attributes; 45 is version 4.5.
    EXPECT_EQ(folderHeader.versionMadeBy, 3 << 8 | 45);
    // The Unix mode fills the upper 16 bits, with 040000 marking a directory, and 0x10 is the DOS
    // directory bit for readers that ignore the mode.
    EXPECT_EQ(folderHeader.externalAttributes, (040755u << 16) | 0x10);
    EXPECT_EQ(folderHeader.versionNeeded, 20);
    EXPECT_EQ(folderHeader.method, 0);
    const format::zip::CentralHeader fileHeader = sfx::centralHeader(file("run.sh", 10), {}, {});
    EXPECT_EQ(fileHeader.externalAttributes, 0100755u << 16);
    EXPECT_EQ(fileHeader.versionNeeded, 10);
}

TEST(EntryHeaders, Utf8FlagForNamesBeyondAscii) {
    EXPECT_EQ(sfx::centralHeader(file("plain.txt", 1), {}, {}).flags, 0);
    // The é takes bytes above 0x7F, and both headers must carry the flag or readers could decode
    // the name differently.
    EXPECT_EQ(sfx::centralHeader(file("café.txt", 1), {}, {}).flags, format::zip::kFlagUtf8);
    EXPECT_EQ(sfx::localHeader(file("café.txt", 1), {}, {}).flags, format::zip::kFlagUtf8);
}

TEST(EntryHeaders, LevelBitsOfDeflatedEntries) {
    // Bits 1 and 2 describe the deflate effort: 6 super fast, 4 fast, 0 normal, 2 maximum. The
    // name is ASCII, so no other flag mixes in.
    const std::pair<int, std::uint16_t> rows[] = {{1, 6}, {2, 4}, {3, 0}, {6, 0}, {8, 2}, {9, 2}};
    for (const auto& [level, bits] : rows) {
        sfx::HeaderSettings settings;
        settings.level = level;
        EXPECT_EQ(sfx::centralHeader(file("a", 10), deflated(5, 0), settings).flags, bits) << "level " << level;
    }
}

TEST(EntryHeaders, PieceIndexOnlyInTheCentralHeader) {
    sfx::WrittenEntry written = deflated(300, 0);
    // The pieces add up to the entry: 200 + 100 = 300 compressed bytes, and twice 1 << 20 makes
    // the size of 2 << 20.
    written.pieces = {{200, 1 << 20}, {100, 1 << 20}};
    const sfx::SourceEntry source = file("big.log", 2 << 20);
    EXPECT_EQ(format::zip::readPieceIndex(sfx::centralHeader(source, written, {}).extraField), written.pieces);
    EXPECT_EQ(format::zip::readPieceIndex(sfx::localHeader(source, written, {}).extraField), std::nullopt);
}

TEST(EntryHeaders, TheTimesInBothHeaders) {
    sfx::SourceEntry late = file("late.txt", 1);
    late.modified = 2240611200;  // 2041-01-01, beyond the extended timestamp
    for (const std::string& extra :
         {sfx::centralHeader(late, {}, {}).extraField, sfx::localHeader(late, {}, {}).extraField}) {
        EXPECT_FALSE(format::zip::findExtraBlock(extra, 0x5455).has_value());
        EXPECT_EQ(format::zip::modificationFileTime(extra), (2240611200ull + 11644473600ull) * 10000000ull);
    }
}

}  // namespace
