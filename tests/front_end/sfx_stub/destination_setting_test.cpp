// The destination setting: the folder codes of both records, UTF8DESTINATION
// over DESTINATION, short and missing records, and the trailing separator.
#include "front_end/sfx_stub/destination_setting.h"

#include "file_system/platform.h"
#include "front_end/sfx_stub/destination_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace platform = io::platform;
using Bytes = std::vector<std::uint8_t>;

#ifdef _WIN32
const std::string kSelfExtractor = "C:\\setups\\tool.exe";
const std::string kSelfExtractorFolder = "C:\\setups";
#else
const std::string kSelfExtractor = "/setups/tool";
const std::string kSelfExtractorFolder = "/setups";
#endif

// A DESTINATION record as a builder wrote it: code, path bytes, zeros up
// to size.
Bytes ansiRecord(std::uint8_t code, const std::string& path = "", std::size_t size = sfx::kDestinationRecordSize) {
    Bytes record(size, 0);
    record[sfx::kDestinationCodeOffset] = code;
    std::copy(path.begin(), path.end(), record.begin() + sfx::kDestinationPathOffset);
    return record;
}

// A UTF8DESTINATION record, in force unless state says otherwise.
Bytes utf8Record(std::uint8_t code, const std::string& path = "",
                 std::uint8_t state = sfx::kUtf8RecordInForce) {
    Bytes record(sfx::kUtf8DestinationRecordSize, 0);
    record[sfx::kUtf8StateOffset] = state;
    record[sfx::kUtf8CodeOffset] = code;
    std::copy(path.begin(), path.end(), record.begin() + sfx::kUtf8PathOffset);
    return record;
}

std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

// What a row expects: one of the system's folders, or a path.
enum class Folder { current, windows, system, temporary, selfExtractor, path };

std::string expectedFolder(Folder folder, const std::string& path) {
    std::string text;
    switch (folder) {
    case Folder::current:
        EXPECT_TRUE(platform::currentFolder(text));
        return text;
    case Folder::windows:
        EXPECT_TRUE(platform::windowsFolder(text));
        return text;
    case Folder::system:
        EXPECT_TRUE(platform::systemFolder(text));
        return text;
    case Folder::temporary:
        // It ends in a separator, which the setting drops.
        EXPECT_TRUE(platform::temporaryFolder(text));
        text.pop_back();
        return text;
    case Folder::selfExtractor:
        return kSelfExtractorFolder;
    case Folder::path:
        return path;
    }
    return text;
}

struct SettingCase {
    const char* name;
    Bytes utf8;
    Bytes ansi;
    Folder folder;
    std::string path = "";
};

void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.name; }

class DestinationSettingRecords : public ::testing::TestWithParam<SettingCase> {};

TEST_P(DestinationSettingRecords, NameTheFolder) {
    const SettingCase& c = GetParam();
    const std::string folder = DestinationSetting::folder({c.utf8, c.ansi}, kSelfExtractor);
    EXPECT_EQ(folder, expectedFolder(c.folder, c.path));
}

// The ANSI rows use ASCII paths: they read the same in every code page.
INSTANTIATE_TEST_SUITE_P(
    Codes, DestinationSettingRecords,
    ::testing::Values(
        SettingCase{"NoRecords", {}, {}, Folder::current},
        SettingCase{"Code0", {}, ansiRecord(0), Folder::current},
        SettingCase{"Code1", {}, ansiRecord(1), Folder::windows},
        SettingCase{"Code2", {}, ansiRecord(2), Folder::system},
        SettingCase{"Code3", {}, ansiRecord(3), Folder::temporary},
        SettingCase{"Code4WithoutPath", {}, ansiRecord(4), Folder::selfExtractor},
        SettingCase{"Code5", {}, ansiRecord(5, "ignored"), Folder::current},
        SettingCase{"Code255", {}, ansiRecord(255), Folder::current},
        SettingCase{"PathOnlyForCode4", {}, ansiRecord(3, "ignored"), Folder::temporary},
        SettingCase{"EmptyRecord", {}, Bytes{}, Folder::current},
        SettingCase{"RecordOfTheCodeAlone", {}, Bytes{4}, Folder::selfExtractor},
        SettingCase{"PathToTheRecordsEnd", {}, ansiRecord(4, "out", 4), Folder::path, "out"},
        SettingCase{"LongestAnsiPath", {}, ansiRecord(4, repeated("p", 259)), Folder::path, repeated("p", 259)},
        SettingCase{"Utf8RecordFirst", utf8Record(4, "caf\u00e9"), ansiRecord(4, "cafe"), Folder::path,
                    "caf\u00e9"},
        SettingCase{"Utf8RecordCodeFirst", utf8Record(0), ansiRecord(4, "cafe"), Folder::current},
        SettingCase{"Utf8RecordCode3", utf8Record(3), ansiRecord(4, "cafe"), Folder::temporary},
        SettingCase{"Utf8RecordWithoutPath", utf8Record(4), ansiRecord(4, "cafe"), Folder::selfExtractor},
        SettingCase{"Utf8RecordNotInForce", utf8Record(4, "caf\u00e9", 0), ansiRecord(4, "cafe"), Folder::path,
                    "cafe"},
        SettingCase{"Utf8RecordTooShort", Bytes{sfx::kUtf8RecordInForce}, ansiRecord(1), Folder::windows},
        SettingCase{"Utf8RecordAlone", utf8Record(4, "\u041d\u043e\u0432\u044b\u0439"), {}, Folder::path,
                    "\u041d\u043e\u0432\u044b\u0439"},
        SettingCase{"LongestUtf8Path", utf8Record(4, repeated("\U0001F600", 259)), {}, Folder::path,
                    repeated("\U0001F600", 259)}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

struct SeparatorCase {
    const char* name;
    const char* given;
    const char* expected;
};

void PrintTo(const SeparatorCase& c, std::ostream* out) { *out << c.name; }

class TrailingSeparator : public ::testing::TestWithParam<SeparatorCase> {};

// Both ways in: the separator rule on its own, and a stored path.
TEST_P(TrailingSeparator, GoesWhereTheRestNamesTheSameFolder) {
    const SeparatorCase& c = GetParam();
    EXPECT_EQ(DestinationSetting::withoutTrailingSeparator(c.given), c.expected);
    EXPECT_EQ(DestinationSetting::folder({utf8Record(4, c.given), {}}, kSelfExtractor), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TrailingSeparator,
    ::testing::Values(
#ifdef _WIN32
        SeparatorCase{"Folder", "C:\\TEMP\\", "C:\\TEMP"},
        SeparatorCase{"FolderWithoutSeparator", "C:\\TEMP", "C:\\TEMP"},
        SeparatorCase{"OnlyOneSeparatorGoes", "C:\\TEMP\\\\", "C:\\TEMP\\"},
        SeparatorCase{"ForwardSlash", "C:/TEMP/", "C:/TEMP"},
        SeparatorCase{"NonAscii", "C:\\\u041d\u043e\u0432\u044b\u0439\\", "C:\\\u041d\u043e\u0432\u044b\u0439"},
        SeparatorCase{"DriveRoot", "C:\\", "C:\\"},
        SeparatorCase{"DriveRootWithForwardSlash", "C:/", "C:/"},
        SeparatorCase{"Root", "\\", "\\"},
        SeparatorCase{"RootWithForwardSlash", "/", "/"},
        SeparatorCase{"LongDriveRoot", "\\\\?\\C:\\", "\\\\?\\C:\\"},
        SeparatorCase{"LongFormTakenAsWritten", "\\\\?\\C:\\TEMP\\", "\\\\?\\C:\\TEMP\\"},
        SeparatorCase{"UncShare", "\\\\server\\share\\", "\\\\server\\share"},
        SeparatorCase{"UncFolder", "\\\\server\\share\\dir\\", "\\\\server\\share\\dir"},
        SeparatorCase{"UncServer", "\\\\server\\", "\\\\server\\"},
        SeparatorCase{"Relative", "out\\", "out"}
#else
        SeparatorCase{"Folder", "/opt/out/", "/opt/out"},
        SeparatorCase{"FolderWithoutSeparator", "/opt/out", "/opt/out"},
        SeparatorCase{"OnlyOneSeparatorGoes", "/opt//", "/opt/"},
        SeparatorCase{"Root", "/", "/"},
        SeparatorCase{"BackslashIsACharacter", "C:\\", "C:\\"},
        SeparatorCase{"Relative", "out/", "out"}
#endif
        ),
    [](const ::testing::TestParamInfo<SeparatorCase>& info) { return info.param.name; });

// A self-extractor in a root extracts into that root, not into the
// drive-relative C: (the current folder of drive C).
TEST(DestinationSettingWithoutPath, KeepsTheRootThatHoldsTheSelfExtractor) {
#ifdef _WIN32
    EXPECT_EQ(DestinationSetting::folder({utf8Record(4), {}}, "C:\\tool.exe"), "C:\\");
    EXPECT_EQ(DestinationSetting::folder({utf8Record(4), {}}, "\\\\server\\share\\tool.exe"), "\\\\server\\share");
#else
    EXPECT_EQ(DestinationSetting::folder({utf8Record(4), {}}, "/tool"), "/");
#endif
}

// The stub's own records: the Windows test program carries none, the
// Linux one the default settings record; both name the current folder.
TEST(DestinationSettingBuiltIn, IsTheCurrentFolder) {
    std::string current;
    ASSERT_TRUE(platform::currentFolder(current));
    EXPECT_EQ(DestinationSetting::folder(kSelfExtractor), DestinationSetting::withoutTrailingSeparator(current));
}

#ifdef _WIN32
// In a double-byte ANSI code page the second byte of a character may be
// 0x5C, the backslash: 表 is 95 5C in code page 932.  The path is read as
// characters before its last one is looked at, so the folder keeps 表.
// Runs under Wine with LC_ALL=ja_JP.UTF-8 (tests/CMakeLists.txt), where the
// ANSI code page is 932.
TEST(DestinationSettingInJapanese, TrailByteIsNoSeparator) {
    std::string text;
    if (!platform::ansiToUtf8("\x88\xea", text) || text != "\u4e00")
        GTEST_SKIP() << "the ANSI code page is not 932";
    const std::string path = "C:\\\x88\xea\x97\x97\x95\x5c";  // C:\一覧表
    EXPECT_EQ(DestinationSetting::folder({{}, ansiRecord(4, path)}, kSelfExtractor), "C:\\\u4e00\u89a7\u8868");
    EXPECT_EQ(DestinationSetting::folder({{}, ansiRecord(4, path + "\\")}, kSelfExtractor),
              "C:\\\u4e00\u89a7\u8868");
}
#endif

}  // namespace
