// The settings record as mksfx writes it and the stubs read it: every
// setting back as written, fields this reader does not know passed over,
// and each way a record can be damaged refused.
#include "front_end/sfx_stub/settings_record.h"

#include "engine/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every setting made, texts in several scripts.
sfx::PackageSettings everySetting() {
    // Non-ASCII characters, line ends, a tab and quotes are mixed in so that a reader or writer
    // that altered any of them would fail the comparison.
    sfx::PackageSettings settings;
    settings.title = "Setup \u2014 \u0418\u043d\u0441\u0442\u0430\u043b\u043b\u044f\u0442\u043e\u0440";
    settings.text = "Install the tool?\nIt takes 2 MB.";
    settings.licence = "Licence \u4e00\u89a7\r\n\tYou may \U0001F600 copy it.\r\n";
    settings.run = "\"bin/my tool.exe\" --setup \"C:\\x y\"";
    settings.temporaryMode = true;
    settings.overwrite = sfx::OverwritePolicy::newer;
    settings.finishMessage = true;
    return settings;
}

// Lays out one field by hand: the tag byte, the value's length in four bytes, then the value
// itself. It checks neither tag nor value, so tests can build fields that the encoder would not
// write.
Bytes field(std::uint8_t tag, const std::string& value) {
    Bytes bytes{tag};
    // The lowest byte goes first, and the shift is by 8 * i since * binds tighter than >>. A
    // length of 300 (0x12C) becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value.size() >> 8 * i));
    bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

// A record of the version byte and these fields, with or without the end.
Bytes record(const std::vector<Bytes>& fields, bool ended = true) {
    Bytes bytes{sfx::kSettingsRecordVersion};
    for (const Bytes& f : fields) bytes.insert(bytes.end(), f.begin(), f.end());
    if (ended) bytes.push_back(sfx::kSettingsTagEnd);
    return bytes;
}

TEST(SettingsRecord, EverySettingReadsBack) {
    const Bytes bytes = sfx::encodeSettingsRecord(everySetting());
    EXPECT_EQ(sfx::readSettingsRecord(bytes), everySetting());
}

// Each setting alone, so that none is read back only because another
// field carried it.
TEST(SettingsRecord, EachSettingReadsBackAlone) {
    // The setters hold this by reference, so it must live until the loop below is done.
    const sfx::PackageSettings all = everySetting();
    // Overwrite is set to replace here while everySetting() uses newer, so both policies pass
    // through a record.
    const std::vector<std::function<void(sfx::PackageSettings&)>> setters = {
        [&](sfx::PackageSettings& s) { s.title = all.title; },
        [&](sfx::PackageSettings& s) { s.text = all.text; },
        [&](sfx::PackageSettings& s) { s.licence = all.licence; },
        [&](sfx::PackageSettings& s) { s.run = all.run; },
        [](sfx::PackageSettings& s) { s.temporaryMode = true; },
        [](sfx::PackageSettings& s) { s.overwrite = sfx::OverwritePolicy::replace; },
        [](sfx::PackageSettings& s) { s.finishMessage = true; },
    };
    for (std::size_t i = 0; i < setters.size(); ++i) {
        sfx::PackageSettings one;
        setters[i](one);
        EXPECT_EQ(sfx::readSettingsRecord(sfx::encodeSettingsRecord(one)), one) << "setting " << i;
    }
}

// No settings: no record, which the stubs read as none; the Linux stub's
// field as built is all zeros.
TEST(SettingsRecord, NoSettingsIsNoRecord) {
    EXPECT_TRUE(sfx::encodeSettingsRecord({}).empty());
    EXPECT_TRUE(sfx::readSettingsRecord({}).empty());
    EXPECT_TRUE(sfx::readSettingsRecord(Bytes(sfx::kSettingsRecordMaximum, 0)).empty());
}

// A record padded to the Linux stub's field reads as the record.
TEST(SettingsRecord, PaddingBehindTheEndIsIgnored) {
    Bytes bytes = sfx::encodeSettingsRecord(everySetting());
    // The record is far shorter than the maximum, so this only appends zeros behind its end tag.
    bytes.resize(sfx::kSettingsRecordMaximum, 0);
    EXPECT_EQ(sfx::readSettingsRecord(bytes), everySetting());
}

TEST(SettingsRecord, UnknownFieldsArePassedOver) {
    // Unknown fields stand before and after the title, so the reader has to use each length to
    // find the next tag. The three NUL bytes would be refused in a text but must not matter in a
    // field that is passed over, and the last field has no value at all.
    const Bytes bytes = record({field(200, "a later builder's field"), field(sfx::kSettingsTagTitle, "Setup"),
                                field(8, std::string(3, '\0')), field(255, "")});
    sfx::PackageSettings expected;
    expected.title = "Setup";
    EXPECT_EQ(sfx::readSettingsRecord(bytes), expected);
}

// The overhead is 1 + 1 + 4 + 1 = 7 bytes, so this licence fills the record to the maximum
// exactly, which must still be accepted.
TEST(SettingsRecord, LargestRecordIsRead) {
    sfx::PackageSettings settings;
    // Version, tag, length and end tag around the licence.
    settings.licence = std::string(sfx::kSettingsRecordMaximum - 7, 'x');
    const Bytes bytes = sfx::encodeSettingsRecord(settings);
    ASSERT_EQ(bytes.size(), sfx::kSettingsRecordMaximum);
    EXPECT_EQ(sfx::readSettingsRecord(bytes), settings);
}

// Settings that need more than 64 KiB come out longer, for the builder to
// refuse; no stub reads such a record.
TEST(SettingsRecord, RecordOver64KiBIsRefused) {
    sfx::PackageSettings settings;
    // One character more than the largest licence that fits. The encoder still returns the whole
    // record without throwing; the limit is enforced by the reader.
    settings.licence = std::string(sfx::kSettingsRecordMaximum - 6, 'x');
    const Bytes bytes = sfx::encodeSettingsRecord(settings);
    ASSERT_EQ(bytes.size(), sfx::kSettingsRecordMaximum + 1);
    EXPECT_THROW(sfx::readSettingsRecord(bytes), format::Exception);
}

// Named damage done to one good record.
struct Damage {
    const char* name;
    // A function rather than the bytes, so that the damaged record is built inside the test body
    // and not while the suite is being registered.
    std::function<Bytes()> record;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

Bytes good() { return sfx::encodeSettingsRecord(everySetting()); }

// Drops bytes from the end of the good record. The count must not exceed the record's size, or the
// subtraction would wrap round to a huge one.
Bytes cut(std::size_t remove) {
    Bytes bytes = good();
    bytes.resize(bytes.size() - remove);
    return bytes;
}

class SettingsRecordDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(SettingsRecordDamage, IsRefused) {
    try {
        sfx::readSettingsRecord(GetParam().record());
        // Reached only if the reader accepted the damaged record.
        FAIL() << "read";
    } catch (const format::Exception& failure) {
        // The type alone is not enough: module and message must also show that the refusal came
        // from the record reader itself.
        EXPECT_EQ(failure.module(), "format");
        EXPECT_NE(failure.message().find("in sfx::readSettingsRecord()"), std::string::npos) << failure.message();
    }
}

// Each row breaks one rule. In TextNotUtf8 the byte E9 opens a three-byte sequence that never
// continues. TextWithANul gives the length 8 explicitly, since a string made from the literal
// alone would stop at the NUL and leave a valid "a.exe". An overwrite field that is present but
// empty is refused too, not read as a default.
INSTANTIATE_TEST_SUITE_P(
    Records, SettingsRecordDamage,
    ::testing::Values(
        Damage{"EndTagMissing", [] { return cut(1); }},
        Damage{"CutInsideAValue", [] { return cut(30); }},
        Damage{"CutInsideALength",
               [] { return Bytes{sfx::kSettingsRecordVersion, sfx::kSettingsTagTitle, 5, 0}; }},
        Damage{"OnlyTheVersion", [] { return Bytes{sfx::kSettingsRecordVersion}; }},
        Damage{"LengthPastTheEnd",
               [] {
                   Bytes bytes = good();
                   // Byte 0 is the version and byte 1 the first tag, so these four are the first
                   // field's length, now 4294967295. Added to the value's position, 6, in 32 bits
                   // it would wrap to 5 and seem to fit, so the reader's bounds check must not
                   // overflow.
                   bytes[2] = 0xFF, bytes[3] = 0xFF, bytes[4] = 0xFF, bytes[5] = 0xFF;
                   return bytes;
               }},
        Damage{"LaterVersion",
               [] {
                   Bytes bytes = good();
                   // The rest of the record stays good, so only the version can be the reason for
                   // the refusal.
                   bytes[0] = sfx::kSettingsRecordVersion + 1;
                   return bytes;
               }},
        Damage{"FieldTwice",
               [] { return record({field(sfx::kSettingsTagRun, "a.exe"), field(sfx::kSettingsTagRun, "b.exe")}); }},
        Damage{"TextNotUtf8", [] { return record({field(sfx::kSettingsTagTitle, "caf\xe9")}); }},
        Damage{"TextWithANul", [] { return record({field(sfx::kSettingsTagRun, std::string("a.exe\0-x", 8))}); }},
        Damage{"UnknownOverwritePolicy", [] { return record({field(sfx::kSettingsTagOverwrite, "always")}); }},
        Damage{"EmptyOverwritePolicy", [] { return record({field(sfx::kSettingsTagOverwrite, "")}); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

struct RunCase {
    const char* name;
    std::string run;
    std::string program;
    std::string arguments;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class RunCommandSplit : public ::testing::TestWithParam<RunCase> {};

// The program comes back with its quotes removed, while the arguments are handed on as written,
// with their quotes and double blanks.
TEST_P(RunCommandSplit, GivesTheProgramAndTheRest) {
    const sfx::RunCommand command = sfx::splitRunCommand(GetParam().run);
    EXPECT_EQ(command.program, GetParam().program);
    EXPECT_EQ(command.arguments, GetParam().arguments);
}

// A quote mark only switches whether a blank ends the program's word, wherever it stands: my"
// "tool gives "my tool". An unclosed quote therefore takes everything to the end, leaving no
// arguments. The program can come back empty even when there are arguments, as EmptyQuotes shows.
INSTANTIATE_TEST_SUITE_P(
    Commands, RunCommandSplit,
    ::testing::Values(RunCase{"ProgramAlone", "setup.exe", "setup.exe", ""},
                      RunCase{"WithArguments", "bin/setup.exe /S  -x \"a b\"", "bin/setup.exe", "/S  -x \"a b\""},
                      RunCase{"LeadingAndTrailingBlanks", " \tsetup.exe \t", "setup.exe", ""},
                      RunCase{"QuotedProgram", "\"my tool.exe\" -x", "my tool.exe", "-x"},
                      RunCase{"QuotesInsideTheWord", "my\" \"tool -x", "my tool", "-x"},
                      RunCase{"UnclosedQuote", "\"my tool -x", "my tool -x", ""},
                      RunCase{"EmptyQuotes", "\"\" -x", "", "-x"},
                      RunCase{"Empty", "", "", ""}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST(SettingsRecord, OverwriteWordsNameTheirPolicies) {
    for (sfx::OverwritePolicy policy :
         {sfx::OverwritePolicy::never, sfx::OverwritePolicy::replace, sfx::OverwritePolicy::newer}) {
        // Starting from never, the comparison for the other two policies also shows that the call
        // stored its result.
        sfx::OverwritePolicy read = sfx::OverwritePolicy::never;
        ASSERT_TRUE(sfx::overwritePolicy(sfx::overwriteWord(policy), read));
        EXPECT_EQ(read, policy);
    }
    // A word must match exactly, capitals included. On a false answer the output keeps its earlier
    // value, so a caller's preset survives an unknown word.
    sfx::OverwritePolicy unchanged = sfx::OverwritePolicy::newer;
    EXPECT_FALSE(sfx::overwritePolicy("Replace", unchanged));
    EXPECT_EQ(unchanged, sfx::OverwritePolicy::newer);
}

}  // namespace
