/*
 * Runs one table of path components through isDeviceName and makeSafeComponent, as a parameterized
 * test. Each row holds the input and the results for both rule sets, and the platform's separator
 * picks the one to check. Windows expectations are therefore exercised only in a build whose
 * separator is a backslash, so a changed row needs a run on both kinds of platform.
 */
#include "engine/safe_component.h"

#include <gtest/gtest.h>

#include <string>

#include "file_system/platform.h"

namespace {

constexpr bool kWindows = io::platform::kSeparator == '\\';

struct SafeCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    // A std::string rather than a C string, so that a row can carry an embedded NUL: "a\0b" is
    // built with an explicit length of 3.
    std::string component;
    // Device names are judged on the cleaned text: "con?" loses its question mark and becomes
    // "_con", while "aux:x" becomes "auxx" and needs no prefix. The result can be empty, as for
    // "::" or ".. ".
    std::string windows;  // made safe under Windows' rules
    // Byte 0x7F goes here but stays under Windows' rules.
    std::string posix;    // made safe under POSIX's
    // One value serves both platforms. It can be false where the Windows result still gets "_", as
    // "nu:l" is a device only once the colon is gone.
    bool device;          // isDeviceName of the component as given
};

class SafeComponent : public testing::TestWithParam<SafeCase> {};

TEST_P(SafeComponent, ThePlatformsRules) {
    const SafeCase& c = GetParam();
    EXPECT_EQ(morva5::isDeviceName(c.component), c.device);
    const std::string& expected = kWindows ? c.windows : c.posix;
    // makeSafeComponent edits its argument in place, so it gets a copy and the input stays intact
    // for the comparison below.
    std::string component = c.component;
    // The return value must report whether the text changed: true for "nul." under Windows' rules,
    // which give "_nul", and false under POSIX's, which keep it.
    EXPECT_EQ(morva5::makeSafeComponent(component), expected != c.component);
    EXPECT_EQ(component, expected);
}

// Windows: < > : " | ? * and control characters go, trailing dots and
// blanks are trimmed, devices get "_".  POSIX: only control characters go.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeComponent,
    testing::Values(SafeCase{"plain", "file.txt", "file.txt", "file.txt", false},
                    SafeCase{"empty", "", "", "", false},
                    SafeCase{"con", "con", "_con", "con", true},
                    SafeCase{"conMixedCase", "CoN", "_CoN", "CoN", true},
                    SafeCase{"prnExtension", "PRN.txt", "_PRN.txt", "PRN.txt", true},
                    SafeCase{"auxTwoExtensions", "aux.tar.gz", "_aux.tar.gz", "aux.tar.gz", true},
                    SafeCase{"nulTrailingDot", "nul.", "_nul", "nul.", true},
                    SafeCase{"nulTrailingBlanks", "nul  .txt", "_nul  .txt", "nul  .txt", true},
                    SafeCase{"com1", "COM1", "_COM1", "COM1", true},
                    SafeCase{"com9", "com9.log", "_com9.log", "com9.log", true},
                    SafeCase{"com0", "COM0", "COM0", "COM0", false},
                    SafeCase{"com10", "COM10", "COM10", "COM10", false},
                    SafeCase{"lpt5", "Lpt5", "_Lpt5", "Lpt5", true},
                    // Superscript one (U+00B9) in UTF-8.
                    SafeCase{"lptSuperscript", "LPT\xC2\xB9", "_LPT\xC2\xB9", "LPT\xC2\xB9", true},
                    SafeCase{"comSuperscriptThree", "com\xC2\xB3.txt", "_com\xC2\xB3.txt", "com\xC2\xB3.txt", true},
                    // The Latin-1 byte of superscript one is no UTF-8 digit.
                    SafeCase{"latin1Superscript", "LPT\xB9", "LPT\xB9", "LPT\xB9", false},
                    SafeCase{"forbiddenCharacterHidesDevice", "con?", "_con", "con?", false},
                    SafeCase{"leadingBlank", " con", " con", " con", false},
                    SafeCase{"longer", "console", "console", "console", false},
                    SafeCase{"prefix", "xnul", "xnul", "xnul", false},
                    SafeCase{"stream", "a.txt:zone", "a.txtzone", "a.txt:zone", false},
                    SafeCase{"drive", "C:", "C", "C:", false},
                    SafeCase{"onlyColons", "::", "", "::", false},
                    SafeCase{"colonMakesDevice", "nu:l", "_nul", "nu:l", false},
                    SafeCase{"deviceWithStream", "aux:x", "auxx", "aux:x", false},
                    SafeCase{"forbidden", "a<b>c\"d|e?f*g", "abcdefg", "a<b>c\"d|e?f*g", false},
                    SafeCase{"controlCharacters", "a\tb\x01" "c\x7F", "abc\x7F", "abc", false},
                    SafeCase{"nul", std::string("a\0b", 3), "ab", "ab", false},
                    SafeCase{"trailingDots", "Misc...", "Misc", "Misc...", false},
                    SafeCase{"trailingDotAndBlank", "a. ", "a", "a. ", false},
                    SafeCase{"dotDotBlank", ".. ", "", ".. ", false},
                    SafeCase{"innerDotsStay", "a..b", "a..b", "a..b", false},
                    SafeCase{"unicode", "\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9",
                             "\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9", "\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9",
                             false}),
    [](const testing::TestParamInfo<SafeCase>& info) { return info.param.name; });

}  // namespace
