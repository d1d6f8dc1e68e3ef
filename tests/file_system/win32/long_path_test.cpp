// The long form of Win32 names, by text alone.  Wine takes names beyond
// MAX_PATH even in their ordinary form, so this table, not a run under
// Wine, is what shows that Windows gets the long form.
#include "file_system/win32/long_path.h"

#include <gtest/gtest.h>

#include <string>

#include "file_system/win32/wide_text.h"

namespace {

using io::platform::win32::fromWide;
using io::platform::win32::longPath;

// One row of the table: a name as a caller gives it and the exact text expected for the system.
// For names that must pass unchanged the two are equal.
struct LongPathCase {
    const char* name;
    const wchar_t* given;
    const wchar_t* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name. Otherwise it would
// show the raw bytes of the structure, which are mere pointers.
void PrintTo(const LongPathCase& c, std::ostream* out) { *out << c.name; }

class LongPath : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(LongPath, IsTheNameTheFileSystemSees) {
    const std::wstring result = longPath(GetParam().given);
    // Both sides are turned into UTF-8 so that a failure shows readable text and not wide
    // characters.
    EXPECT_EQ(fromWide(result), fromWide(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, LongPath,
    ::testing::Values(
        LongPathCase{"Drive", L"C:\\x\\y.txt", L"\\\\?\\C:\\x\\y.txt"},
        LongPathCase{"LowerCaseDrive", L"d:\\x", L"\\\\?\\d:\\x"},
        LongPathCase{"DriveRoot", L"C:\\", L"\\\\?\\C:\\"},
        LongPathCase{"DriveWithForwardSlashes", L"C:/x/y.txt", L"\\\\?\\C:\\x\\y.txt"},
        LongPathCase{"DriveRootWithForwardSlash", L"C:/", L"\\\\?\\C:\\"},
        LongPathCase{"TrailingSeparatorKept", L"C:\\x\\", L"\\\\?\\C:\\x\\"},
        LongPathCase{"DotsResolved", L"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
        LongPathCase{"DotDotStopsAtTheDrive", L"C:\\..\\..\\x", L"\\\\?\\C:\\x"},
        LongPathCase{"DoubledSeparatorsJoined", L"C:\\a\\\\b//c", L"\\\\?\\C:\\a\\b\\c"},
        LongPathCase{"TrailingDotAndBlankKept", L"C:\\a.\\b ", L"\\\\?\\C:\\a.\\b "},
        LongPathCase{"NonAscii", L"C:\\\u041d\u043e\u0432\u044b\u0439\\\U0001F600.txt",
                     L"\\\\?\\C:\\\u041d\u043e\u0432\u044b\u0439\\\U0001F600.txt"},
        LongPathCase{"Unc", L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        LongPathCase{"UncWithForwardSlashes", L"//server/share/x/y", L"\\\\?\\UNC\\server\\share\\x\\y"},
        LongPathCase{"UncShare", L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
        LongPathCase{"UncShareWithSeparator", L"\\\\server\\share\\", L"\\\\?\\UNC\\server\\share\\"},
        LongPathCase{"UncDotDotStopsAtTheShare", L"\\\\server\\share\\..\\x", L"\\\\?\\UNC\\server\\share\\x"},
        LongPathCase{"ServerWithoutShare", L"\\\\server", L"\\\\server"},
        LongPathCase{"ServerAndSeparator", L"\\\\server\\", L"\\\\server\\"},
        LongPathCase{"Relative", L"x\\y.txt", L"x\\y.txt"},
        LongPathCase{"RelativeWithForwardSlash", L"x/y.txt", L"x/y.txt"},
        LongPathCase{"RelativeWithDots", L"..\\x", L"..\\x"},
        LongPathCase{"RootOfTheCurrentDrive", L"\\x\\y", L"\\x\\y"},
        LongPathCase{"DriveRelative", L"C:x", L"C:x"},
        LongPathCase{"BareDrive", L"C:", L"C:"},
        LongPathCase{"AlreadyLong", L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},
        LongPathCase{"AlreadyLongUnc", L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        LongPathCase{"Device", L"\\\\.\\COM1", L"\\\\.\\COM1"},
        LongPathCase{"DeviceWithForwardSlashes", L"//./pipe/x", L"//./pipe/x"},
        LongPathCase{"Empty", L"", L""}),
    [](const ::testing::TestParamInfo<LongPathCase>& info) { return info.param.name; });

}  // namespace
