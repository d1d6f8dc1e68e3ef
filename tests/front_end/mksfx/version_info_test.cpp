// The version resource: read from a resource laid out here by hand, its
// numbers and texts changed and added, and written so that it reads back;
// version numbers A.B.C.D and the texts that are not one.
#include "front_end/mksfx/version_info.h"

#include "engine/exceptions.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first, as the resource stores its numbers. Bits above the lowest 16 are
// dropped.
void append16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Fills up to a multiple of four, counted from the start of this vector. That is right for a
// nested node too, because each child is itself placed at a multiple of four in its parent.
void pad(Bytes& bytes) {
    while (bytes.size() % 4) bytes.push_back(0);
}

// One node: its header, key, value and children, as resource compilers
// lay it out (text values counted in UTF-16 units).
Bytes node(const std::u16string& key, bool text, const Bytes& value, const std::vector<Bytes>& children = {}) {
    Bytes bytes;
    // Holds the place of the node's length, which is known only when the children are in and is
    // filled in at the end.
    append16(bytes, 0);
    append16(bytes, static_cast<std::uint32_t>(text ? value.size() / 2 : value.size()));
    append16(bytes, text ? 1 : 0);
    for (char16_t unit : key + u'\0') append16(bytes, unit);
    pad(bytes);
    bytes.insert(bytes.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding goes in front of a child and not behind the last one, so a node's length does
        // not include the filling that follows it in its parent.
        pad(bytes);
        bytes.insert(bytes.end(), child.begin(), child.end());
    }
    // The length has 16 bits, low byte first, so a node laid out here must stay below 65536 bytes.
    bytes[0] = static_cast<std::uint8_t>(bytes.size()), bytes[1] = static_cast<std::uint8_t>(bytes.size() >> 8);
    return bytes;
}

Bytes text(const std::u16string& value) {
    Bytes bytes;
    for (char16_t unit : value + u'\0') append16(bytes, unit);
    return bytes;
}

Bytes fixedInfo() {
    Bytes bytes(52, 0);
    // The signature and the structure's version, then two words each for the file and the product
    // version. Each word holds two numbers, the earlier one in its upper half, so 0x00010000
    // followed by 0 is 1.0.0.0.
    const std::uint32_t words[] = {0xFEEF04BD, 0x10000, 0x00010000, 0, 0x00010000, 0};
    for (std::size_t i = 0; i < std::size(words); ++i)
        for (int k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<std::uint8_t>(words[i] >> 8 * k);
    return bytes;
}

// A stub's resource: version 1.0.0.0, a string table, the translation.
Bytes resource() {
    const Bytes strings = node(u"040904b0", true, {},
                               {node(u"FileDescription", true, text(u"Self-extracting Zip archive")),
                                node(u"FileVersion", true, text(u"1.0.0.0")),
                                node(u"OriginalFilename", true, text(u"sfx-stub.exe"))});
    // The value is two 16-bit numbers with the low byte first, 0x0409 and 0x04B0. They name the
    // language and code page that also form the key of the string table, 040904b0.
    const Bytes translation = node(u"VarFileInfo", true, {}, {node(u"Translation", false, {0x09, 0x04, 0xB0, 0x04})});
    return node(u"VS_VERSION_INFO", false, fixedInfo(), {node(u"StringFileInfo", true, {}, {strings}), translation});
}

TEST(VersionInfo, ReadsTheStubsResource) {
    const sfx::VersionInfo info(resource());
    EXPECT_EQ(info.fileVersion(), (sfx::VersionNumber{1, 0, 0, 0}));
    EXPECT_EQ(info.productVersion(), (sfx::VersionNumber{1, 0, 0, 0}));
    const std::map<std::string, std::string> texts = info.texts();
    EXPECT_EQ(texts.at("FileDescription"), "Self-extracting Zip archive");
    EXPECT_EQ(texts.at("OriginalFilename"), "sfx-stub.exe");
}

// Unchanged, it is written as it was laid out.
TEST(VersionInfo, WritesWhatItRead) { EXPECT_EQ(sfx::VersionInfo(resource()).bytes(), resource()); }

TEST(VersionInfo, ChangedAndAddedTextsAndNumbersReadBack) {
    sfx::VersionInfo info(resource());
    // Four different numbers, the last the largest that 16 bits hold, so swapped halves or a cut
    // value would show.
    info.setVersionNumbers({2, 30, 400, 65535});
    info.setText(sfx::kFileDescription, "Installs the tool");
    // FileDescription replaces a text that is there, while CompanyName and ProductName are new, so
    // the table has to grow and the lengths of the nodes around it with it.
    info.setText(sfx::kCompanyName, "\u0416 & Co.");
    info.setText(sfx::kProductName, "Tool \U0001F600");
    const sfx::VersionInfo read(info.bytes());
    EXPECT_EQ(read.fileVersion(), (sfx::VersionNumber{2, 30, 400, 65535}));
    EXPECT_EQ(read.productVersion(), (sfx::VersionNumber{2, 30, 400, 65535}));
    const std::map<std::string, std::string> texts = read.texts();
    EXPECT_EQ(texts.at("FileDescription"), "Installs the tool");
    EXPECT_EQ(texts.at("CompanyName"), "\u0416 & Co.");
    EXPECT_EQ(texts.at("ProductName"), "Tool \U0001F600");
    EXPECT_EQ(texts.at("FileVersion"), "1.0.0.0") << "the text is the caller's to set";
    EXPECT_EQ(texts.at("OriginalFilename"), "sfx-stub.exe");
    // Writing what was just read must give the same bytes, so repeated changes do not make padding
    // or lengths drift.
    EXPECT_EQ(read.bytes(), info.bytes());
}

TEST(VersionInfo, DamagedResourceIsRefused) {
    Bytes cut = resource();
    // The length in the header now promises more bytes than there are.
    cut.resize(cut.size() / 2);
    EXPECT_THROW(sfx::VersionInfo{cut}, un::exception);
    Bytes unsigned_ = resource();
    // The header takes 6 bytes and the key with its closing zero 16 units, or 32 bytes. That makes
    // 38, padded to 40, where the value begins.
    unsigned_[40] ^= 0xFF;  // the fixed information's signature
    EXPECT_THROW(sfx::VersionInfo{unsigned_}, un::exception);
    Bytes zeroLength = resource();
    // A length of zero is shorter than the node's own header.
    zeroLength[0] = zeroLength[1] = 0;
    EXPECT_THROW(sfx::VersionInfo{zeroLength}, un::exception);
}

struct NumberCase {
    const char* name;
    std::string text;
    // Empty when the text has to be turned down.
    std::optional<sfx::VersionNumber> version;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class VersionNumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(VersionNumberText, IsFourNumbersOrNothing) {
    EXPECT_EQ(sfx::parseVersionNumber(GetParam().text), GetParam().version);
    if (GetParam().version) {
        // The way back gives the same text, which works because an accepted text has just one
        // spelling in these cases, without leading zeros.
        EXPECT_EQ(sfx::versionText(*GetParam().version), GetParam().text);
    }
}

// 65536 is one more than a 16-bit part can hold. 0000001 is refused although its value, 1, is in
// range, so the number of digits counts as well as the value. A sign or a blank, which common
// number parsers skip or accept, is turned down too.
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionNumberText,
    ::testing::Values(NumberCase{"Plain", "1.2.3.4", sfx::VersionNumber{1, 2, 3, 4}},
                      NumberCase{"Largest", "65535.65535.65535.65535", sfx::VersionNumber{65535, 65535, 65535, 65535}},
                      NumberCase{"Zeros", "0.0.0.0", sfx::VersionNumber{0, 0, 0, 0}},
                      NumberCase{"ThreeParts", "1.2.3", std::nullopt},
                      NumberCase{"FiveParts", "1.2.3.4.5", std::nullopt},
                      NumberCase{"PartTooLarge", "1.2.3.65536", std::nullopt},
                      NumberCase{"ManyDigits", "1.2.3.0000001", std::nullopt},
                      NumberCase{"EmptyPart", "1..3.4", std::nullopt},
                      NumberCase{"TrailingDot", "1.2.3.4.", std::nullopt},
                      NumberCase{"Sign", "1.+2.3.4", std::nullopt},
                      NumberCase{"Blank", "1.2.3.4 ", std::nullopt},
                      NumberCase{"Letters", "1.2.beta.4", std::nullopt},
                      NumberCase{"Empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

}  // namespace
