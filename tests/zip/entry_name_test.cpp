// The text of entry names: which rule reads which bytes.
#include "zip/entry_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "file_system/platform.h"
#include "zip/extra_field.h"

namespace {

// Stands for the platform at compile time, told by its path separator.
constexpr bool kWindows = io::platform::kSeparator == '\\';

// "version made by" with the host in its high byte.
constexpr std::uint16_t made(std::uint8_t host) { return static_cast<std::uint16_t>(host << 8 | 20); }

// Zip fields are little-endian whatever the machine, so the low byte goes first: 0x5455 becomes
// the bytes 55 54.
std::string u16(std::uint16_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

// The low half goes first: 0xAC1B0249 becomes 49 02 1B AC.
std::string u32(std::uint32_t value) { return u16(static_cast<std::uint16_t>(value)) + u16(static_cast<std::uint16_t>(value >> 16)); }

// An Info-ZIP Unicode Path block: version, CRC-32 of the stored name, name.
std::string unicodePathBlock(std::uint8_t version, std::uint32_t crc, const std::string& name) {
    // The size field counts the version byte and the CRC along with the name: a 10-byte name gives
    // 1 + 4 + 10 = 15, and the whole block with tag and size takes 19 bytes.
    const std::string data = std::string(1, static_cast<char>(version)) + u32(crc) + name;
    return u16(format::zip::kUnicodePathTag) + u16(static_cast<std::uint16_t>(data.size())) + data;
}

// CRC-32 of "caf\x82.txt" (code page 437 for café.txt).
constexpr std::uint32_t kCrcOfCafe437 = 0xA0976E8F;
// CRC-32 of "x.txt".
constexpr std::uint32_t kCrcOfX = 0xAC1B0249;

// The first member becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores. The next four are what entryName() is given, and text is the UTF-8 it
// must return.
struct NameCase {
    const char* name;
    std::string stored;
    std::uint16_t flags;
    std::uint16_t versionMadeBy;
    std::string extra;
    std::string text;
    bool dosCodePage = false;  // read through the DOS code page: 437 only where that is the system's
};

class EntryName : public testing::TestWithParam<NameCase> {};

TEST_P(EntryName, ReadsTheBytesByTheirWritersRule) {
    const NameCase& c = GetParam();
    // The expected texts of these cases assume code page 437, which a Windows system need not use.
    if (kWindows && c.dosCodePage) GTEST_SKIP() << "the system's OEM code page decides";
    EXPECT_EQ(format::zip::entryName(c.stored, c.flags, c.versionMadeBy, c.extra), c.text);
}

const std::string kCafe = "caf\xC3\xA9.txt";      // UTF-8
const std::string kCafe437 = "caf\x82.txt";       // code page 437
// Five letters of two bytes each, so 10 bytes.
const std::string kNovyi = "\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9";  // Новый

// A Unicode Path block replaces the stored name only if its version is 1, its CRC is that of the
// stored name, it is complete and its name is UTF-8; otherwise the stored name is read as if there
// were no block. The cut-off case keeps 12 of 19 bytes: 4 of tag and size, 5 of version and CRC,
// and 3 of the name, though the size still says 15. Backslashes become slashes in both the stored
// name and the block's.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryName,
    testing::Values(
        NameCase{"ascii", "dir/file.txt", 0, made(format::zip::kHostMsDos), "", "dir/file.txt"},
        NameCase{"utf8Flag", kCafe, format::zip::kFlagUtf8, made(format::zip::kHostMsDos), "", kCafe},
        // Bit 11 with bytes that are not UTF-8: the host's rule.
        NameCase{"utf8FlagButNotUtf8", kCafe437, format::zip::kFlagUtf8, made(format::zip::kHostMsDos), "", kCafe,
                 true},
        NameCase{"dosHost", kCafe437, 0, made(format::zip::kHostMsDos), "", kCafe, true},
        NameCase{"ntfsHost", "\x84\x94\x81", 0, made(format::zip::kHostNtfs), "", "\xC3\xA4\xC3\xB6\xC3\xBC", true},
        // DOS hosts wrote their code page, even when the bytes happen to be
        // UTF-8.
        NameCase{"dosHostUtf8Bytes", "\xC3\xA9", 0, made(format::zip::kHostVfat), "", "\xE2\x94\x9C\xE2\x8C\x90", true},
        NameCase{"unixRawUtf8", kNovyi, 0, made(format::zip::kHostUnix), "", kNovyi},
        NameCase{"osxRawUtf8", kNovyi, 0, made(format::zip::kHostOsX), "", kNovyi},
        NameCase{"unixNotUtf8", kCafe437, 0, made(format::zip::kHostUnix), "", kCafe, true},
        NameCase{"unicodePath", kCafe437, 0, made(format::zip::kHostMsDos),
                 unicodePathBlock(1, kCrcOfCafe437, kCafe), kCafe},
        NameCase{"unicodePathBehindAnotherBlock", "x.txt", 0, made(format::zip::kHostMsDos),
                 u16(0x5455) + u16(1) + "\x01" + unicodePathBlock(1, kCrcOfX, kNovyi), kNovyi},
        NameCase{"unicodePathForAnotherName", "x.txt", 0, made(format::zip::kHostMsDos),
                 unicodePathBlock(1, 0x12345678, kNovyi), "x.txt"},
        NameCase{"unicodePathVersion2", "x.txt", 0, made(format::zip::kHostMsDos),
                 unicodePathBlock(2, kCrcOfX, kNovyi), "x.txt"},
        NameCase{"unicodePathCutOff", "x.txt", 0, made(format::zip::kHostMsDos),
                 unicodePathBlock(1, kCrcOfX, kNovyi).substr(0, 12), "x.txt"},
        NameCase{"unicodePathNotUtf8", "x.txt", 0, made(format::zip::kHostMsDos),
                 unicodePathBlock(1, kCrcOfX, "\xFF"), "x.txt"},
        NameCase{"backslashes", "dir\\sub\\file.txt", 0, made(format::zip::kHostMsDos), "", "dir/sub/file.txt"},
        NameCase{"backslashInUnicodePath", "x.txt", 0, made(format::zip::kHostMsDos),
                 unicodePathBlock(1, kCrcOfX, "\xC3\xA4\\y.txt"), "\xC3\xA4/y.txt"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(CodePage437, MapsEveryByte) {
    std::string all;
    // Starts at 1, so the byte of value n stands at index n - 1.
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string text = format::zip::codePage437ToUtf8(all);
    // Bytes 1 to 127 map to themselves, one byte each, so the first 127 bytes of both strings line
    // up. From 0x80 on a character takes two or three bytes and the positions no longer match, so
    // samples from that half are converted on their own below.
    EXPECT_EQ(text.substr(0, 127), all.substr(0, 127));
    EXPECT_EQ(format::zip::codePage437ToUtf8("\x80\x9E\xB0\xE1\xFC\xFF"),
              "\xC3\x87\xE2\x82\xA7\xE2\x96\x91\xC3\x9F\xE2\x81\xBF\xC2\xA0");  // Ç ₧ ░ ß ⁿ NBSP
}

}  // namespace
