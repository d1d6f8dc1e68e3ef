#include "engine/safe_component.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SafeCase {
    const char* name;
    std::string component;
    std::string safe;
    bool device;  // isDeviceName of the component as given
};

class SafeComponent : public testing::TestWithParam<SafeCase> {};

TEST_P(SafeComponent, ColonsRemovedDevicesRenamed) {
    const SafeCase& c = GetParam();
    EXPECT_EQ(morva5::isDeviceName(c.component), c.device);
    std::string component = c.component;
    EXPECT_EQ(morva5::makeSafeComponent(component), c.safe != c.component);
    EXPECT_EQ(component, c.safe);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeComponent,
    testing::Values(SafeCase{"plain", "file.txt", "file.txt", false},
                    SafeCase{"empty", "", "", false},
                    SafeCase{"con", "con", "_con", true},
                    SafeCase{"conMixedCase", "CoN", "_CoN", true},
                    SafeCase{"prnExtension", "PRN.txt", "_PRN.txt", true},
                    SafeCase{"auxTwoExtensions", "aux.tar.gz", "_aux.tar.gz", true},
                    SafeCase{"nulTrailingDot", "nul.", "_nul.", true},
                    SafeCase{"nulTrailingBlanks", "nul  .txt", "_nul  .txt", true},
                    SafeCase{"com1", "COM1", "_COM1", true},
                    SafeCase{"com9", "com9.log", "_com9.log", true},
                    SafeCase{"com0", "COM0", "COM0", false},
                    SafeCase{"com10", "COM10", "COM10", false},
                    SafeCase{"lpt5", "Lpt5", "_Lpt5", true},
                    SafeCase{"lptSuperscript", "LPT\xB9", "_LPT\xB9", true},
                    SafeCase{"forbiddenCharacterHidesDevice", "con?", "_con?", true},
                    SafeCase{"leadingBlank", " con", " con", false},
                    SafeCase{"longer", "console", "console", false},
                    SafeCase{"prefix", "xnul", "xnul", false},
                    SafeCase{"stream", "a.txt:zone", "a.txtzone", false},
                    SafeCase{"drive", "C:", "C", false},
                    SafeCase{"onlyColons", "::", "", false},
                    SafeCase{"colonMakesDevice", "nu:l", "_nul", false},
                    SafeCase{"deviceWithStream", "aux:x", "auxx", false}),
    [](const testing::TestParamInfo<SafeCase>& info) { return info.param.name; });

}  // namespace
