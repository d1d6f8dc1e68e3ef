// The extra field's blocks: Zip64 values, NTFS and Unix times.
#include "zip/extra_field.h"

#include <gtest/gtest.h>

#include <string>

#include "zip/support/archive_builder.h"

namespace {

using test::le16;
using test::le32;
using test::le64;

// Builds one block as the field stores it: the tag, the data's length in 16 bits, then the data.
// The length is taken from the data, so a damaged block is made by cutting the result with substr
// afterwards.
std::string block(std::uint16_t tag, const std::string& data) {
    return le16(tag) + le16(static_cast<std::uint16_t>(data.size())) + data;
}

// A stored 32-bit field with this value has its real value in the Zip64 block. A field with
// another value keeps it, whatever the block holds.
constexpr std::uint32_t kMarker = format::zip::kZip64Marker;

struct Zip64Case {
    const char* name;
    format::zip::Zip64Fields stored;  // as the central header holds them
    std::string extra;
    format::zip::Zip64Fields resolved;
};

class Zip64Values : public testing::TestWithParam<Zip64Case> {};

TEST_P(Zip64Values, StandOnlyForTheMarkedFieldsInTheirOrder) {
    format::zip::Zip64Fields fields = GetParam().stored;
    // The fields are changed in place, so one that the block cannot supply keeps what was stored,
    // the marker included.
    format::zip::applyZip64(GetParam().extra, fields);
    const format::zip::Zip64Fields& expected = GetParam().resolved;
    EXPECT_EQ(fields.uncompressedSize, expected.uncompressedSize);
    EXPECT_EQ(fields.compressedSize, expected.compressedSize);
    EXPECT_EQ(fields.localHeaderOffset, expected.localHeaderOffset);
    EXPECT_EQ(fields.diskNumberStart, expected.diskNumberStart);
}

// Needs more than 32 bits, so a value cut to 32 bits shows. The cases add 1 and 2 to tell which of
// the block's values went to which field.
const std::uint64_t kBig = 0x123456789ull;

// The block holds values for the marked fields alone, packed without gaps. In compressedAndOffset
// the first 8 bytes therefore go to the compressed size, since the uncompressed size 5 is no
// marker. In blockTooShort the only 8 bytes serve the uncompressed size and the compressed one
// stays marked. The disk number is marked by 0xFFFF but takes 4 bytes in the block.
INSTANTIATE_TEST_SUITE_P(
    Cases, Zip64Values,
    testing::Values(
        Zip64Case{"none", {5, 6, 7, 0}, block(format::zip::kZip64Tag, le64(kBig)), {5, 6, 7, 0}},
        Zip64Case{"all", {kMarker, kMarker, kMarker, 0xFFFF},
                  block(format::zip::kZip64Tag, le64(kBig) + le64(kBig + 1) + le64(kBig + 2) + le32(3)),
                  {kBig, kBig + 1, kBig + 2, 3}},
        // zip -fz: only the uncompressed size.
        Zip64Case{"uncompressedOnly", {kMarker, 6, 7, 0}, block(format::zip::kZip64Tag, le64(kBig)), {kBig, 6, 7, 0}},
        Zip64Case{"offsetOnly", {5, 6, kMarker, 0}, block(format::zip::kZip64Tag, le64(kBig)), {5, 6, kBig, 0}},
        Zip64Case{"compressedAndOffset", {5, kMarker, kMarker, 0},
                  block(format::zip::kZip64Tag, le64(kBig) + le64(kBig + 2)), {5, kBig, kBig + 2, 0}},
        Zip64Case{"behindAnotherBlock", {kMarker, 6, 7, 0},
                  block(0x5455, "\x01" + le32(1)) + block(format::zip::kZip64Tag, le64(kBig)), {kBig, 6, 7, 0}},
        Zip64Case{"blockTooShort", {kMarker, kMarker, 7, 0}, block(format::zip::kZip64Tag, le64(kBig)),
                  {kBig, kMarker, 7, 0}},
        Zip64Case{"noBlock", {kMarker, 6, 7, 0}, "", {kMarker, 6, 7, 0}},
        Zip64Case{"blockCutOff", {kMarker, 6, 7, 0}, block(format::zip::kZip64Tag, le64(kBig)).substr(0, 9),
                  {kMarker, 6, 7, 0}}),
    [](const testing::TestParamInfo<Zip64Case>& info) { return info.param.name; });

// 2011-03-13 07:06:42 UTC as Unix seconds and as a file time.
constexpr std::uint32_t kUnixTime = 1300000002;
// A file time counts 100 ns steps from 1601, which is 11644473600 seconds before 1970.
constexpr std::uint64_t kFileTime = (kUnixTime + 11644473600ull) * 10000000ull;

// Four reserved bytes, then the tag and size of the times, then three times of 8 bytes. The last
// two are 1 and 2, so that taking the wrong one shows. Cut to 20 bytes, the block still holds the
// whole modification time, but its size passes the end and it is not used.
std::string ntfs(std::uint64_t modified, std::uint16_t timesTag = format::zip::kNtfsTimesTag) {
    return block(format::zip::kNtfsTag, le32(0) + le16(timesTag) + le16(24) + le64(modified) + le64(1) + le64(2));
}

struct TimeCase {
    const char* name;
    std::string extra;
    std::optional<std::uint64_t> modified;
};

class ExtraTimes : public testing::TestWithParam<TimeCase> {};

TEST_P(ExtraTimes, NtfsFirstThenTheExtendedTimestamp) {
    EXPECT_EQ(format::zip::modificationFileTime(GetParam().extra), GetParam().modified);
}

// In unixBefore1970 the seconds are signed: 0xFFFFFFFF is -1, one second before 1970. In
// ntfsWinsOverUnix the Unix block stands first, so the choice does not follow the blocks' order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtraTimes,
    testing::Values(
        TimeCase{"none", "", std::nullopt},
        TimeCase{"ntfs", ntfs(kFileTime + 1234567), kFileTime + 1234567},
        TimeCase{"ntfsZeroIsAbsent", ntfs(0), std::nullopt},
        TimeCase{"ntfsOtherTag", ntfs(kFileTime, 2), std::nullopt},
        TimeCase{"ntfsCutOff", ntfs(kFileTime).substr(0, 20), std::nullopt},
        TimeCase{"ntfsShorterThanItsReservedBytes", block(format::zip::kNtfsTag, "\x01\x02"), std::nullopt},
        // Info-ZIP's central copy says 3 (modified, accessed) but holds one time.
        TimeCase{"unixCentral", block(format::zip::kExtendedTimestampTag, "\x03" + le32(kUnixTime)), kFileTime},
        TimeCase{"unixLocal", block(format::zip::kExtendedTimestampTag, "\x03" + le32(kUnixTime) + le32(5)), kFileTime},
        TimeCase{"unixWithoutModification", block(format::zip::kExtendedTimestampTag, "\x02" + le32(kUnixTime)),
                 std::nullopt},
        TimeCase{"unixBefore1970", block(format::zip::kExtendedTimestampTag, "\x01" + le32(0xFFFFFFFF)),
                 11644473599ull * 10000000ull},
        TimeCase{"ntfsWinsOverUnix",
                 block(format::zip::kExtendedTimestampTag, "\x01" + le32(5)) + ntfs(kFileTime), kFileTime}),
    [](const testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

}  // namespace
