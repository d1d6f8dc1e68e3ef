// The resource section rebuilt: a small PE32+ image made here by hand
// (headers, a code section, the resources, the base relocations and a
// certificate table behind them) read and rebuilt with larger and smaller
// resources, every header that must follow checked.
#include "front_end/mksfx/pe_image.h"
#include "front_end/mksfx/resource_tree.h"

#include "engine/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a three-section PE32+ image byte by byte, reads its resources into a tree, changes them
// and has the image rebuilt around the new section. The constants fix the layout that image()
// writes and the tests read back, so they must change together. Rebuilding shifts whatever lies
// behind the resources, and the checks work out the new addresses and file offsets on their own.
// The refusal cases break one field of the same image and run the whole chain of reading, writing
// and rebuilding.
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::size_t kPe = 0x80;
// Behind the 4-byte signature and the 20-byte file header.
constexpr std::size_t kOptional = kPe + 24;
constexpr std::size_t kDirectories = kOptional + 112;
// 112 bytes of fixed fields and 16 directories of 8 bytes make 240.
constexpr std::size_t kSections = kOptional + 240;
constexpr std::uint32_t kResourceAddress = 0x2000;
// 0x400 of headers plus the one 0x200 block that .text fills.
constexpr std::uint32_t kResourceRaw = 0x600;
// The name at 0x58 takes 2 + 4 * 2 bytes and ends at 0x62; the data starts at the next multiple of
// 8.
constexpr std::size_t kResourceData = 0x68;  // where the one resource's bytes start in the section
const std::string kCertificate = "a certificate table behind the sections";

std::uint32_t u32(const Bytes& bytes, std::size_t at) {
    // The top byte is widened first, since shifting a promoted int by 24 could reach the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// Keeps the low 16 bits and drops the rest, which set32 uses to write a value in two halves.
void set16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void set32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    set16(bytes, at, value & 0xFFFF);
    set16(bytes, at + 2, value >> 16);
}

std::size_t sectionHeader(std::size_t index) { return kSections + 40 * index; }
std::size_t directory(std::size_t index) { return kDirectories + 8 * index; }

Bytes relocations() {
    // An 8-byte block header and two 2-byte entries; the second stays zero and pads the block to a
    // multiple of 4.
    Bytes bytes(12);
    set32(bytes, 0, 0x1000);  // the page of .text
    set32(bytes, 4, 12);      // the block's size
    set16(bytes, 8, 0xA000);  // one 64-bit address at offset 0
    return bytes;
}

// The image: .text, .rsrc (one RT_RCDATA resource "DATA", language
// 0x409, of the given bytes) and .reloc, then the certificate table.
Bytes image(const Bytes& data) {
    Bytes image(0x400, 0);
    image[0] = 'M', image[1] = 'Z';
    // The DOS header's field at 0x3C is how a reader finds the PE signature.
    set32(image, 0x3C, kPe);
    set32(image, kPe, 0x4550);
    set16(image, kPe + 4, 0x8664);
    set16(image, kPe + 6, 3);
    // The size of the optional header, from which a reader works out where the section headers
    // begin.
    set16(image, kPe + 20, 240);
    set16(image, kOptional, 0x20B);
    set32(image, kOptional + 32, kSectionAlignment);
    set32(image, kOptional + 36, kFileAlignment);
    set32(image, kOptional + 60, 0x400);
    set32(image, kOptional + 108, 16);
    // Must be called in address order, as each section goes to the end of the file so far. It
    // returns the next free address: .text with 0x10 bytes at 0x1000 gives 0x2000.
    auto addSection = [&](std::size_t index, const char* name, std::uint32_t address, const Bytes& contents) {
        std::memcpy(image.data() + sectionHeader(index), name, std::strlen(name));
        set32(image, sectionHeader(index) + 8, static_cast<std::uint32_t>(contents.size()));
        set32(image, sectionHeader(index) + 12, address);
        // The file offset has to be taken before the contents are added, the raw size after the
        // padding. For .text the offset is 0x400, the file then grows to 0x600, and the raw size
        // becomes 0x200.
        set32(image, sectionHeader(index) + 20, static_cast<std::uint32_t>(image.size()));
        image.insert(image.end(), contents.begin(), contents.end());
        image.resize((image.size() + kFileAlignment - 1) / kFileAlignment * kFileAlignment, 0);
        set32(image, sectionHeader(index) + 16, static_cast<std::uint32_t>(image.size()) - u32(image, sectionHeader(index) + 20));
        return address + (static_cast<std::uint32_t>(contents.size()) + kSectionAlignment - 1) / kSectionAlignment *
                             kSectionAlignment;
    };
    // The directory: the type table, the name table, the language table,
    // the data entry, the name, the data.
    Bytes resources(kResourceData + data.size(), 0);
    // Type table at 0 with one numbered entry, 10 for RT_RCDATA. The high bit in the second word
    // says that 0x18 leads to another table and not to a data entry.
    set16(resources, 14, 1), set32(resources, 16, 10), set32(resources, 20, 0x80000000u | 0x18);
    // Here the high bit is also set in the first word, where it marks an offset to a name string
    // instead of a number.
    set16(resources, 0x18 + 12, 1), set32(resources, 0x18 + 16, 0x80000000u | 0x58);
    set32(resources, 0x18 + 20, 0x80000000u | 0x30);
    // 0x48 without the high bit ends the walk at a data entry.
    set16(resources, 0x30 + 14, 1), set32(resources, 0x30 + 16, 0x409), set32(resources, 0x30 + 20, 0x48);
    // A data entry holds an address in the loaded image, not an offset in the section: 0x2000 +
    // 0x68 = 0x2068. Moving the section would therefore mean rewriting it.
    set32(resources, 0x48, kResourceAddress + kResourceData), set32(resources, 0x4C, static_cast<std::uint32_t>(data.size()));
    // The name starts with its length in 16-bit characters, without a terminator.
    set16(resources, 0x58, 4);
    for (int i = 0; i < 4; ++i) set16(resources, 0x5A + 2 * i, static_cast<std::uint8_t>("DATA"[i]));
    std::copy(data.begin(), data.end(), resources.begin() + kResourceData);

    const std::uint32_t afterText = addSection(0, ".text", 0x1000, Bytes(0x10, 0xC3));
    // The resource bytes were already built for kResourceAddress, so the section has to land
    // there.
    EXPECT_EQ(afterText, kResourceAddress);
    const std::uint32_t afterResources = addSection(1, ".rsrc", kResourceAddress, resources);
    const std::uint32_t end = addSection(2, ".reloc", afterResources, relocations());
    set32(image, directory(2), kResourceAddress), set32(image, directory(2) + 4, static_cast<std::uint32_t>(resources.size()));
    set32(image, directory(5), afterResources), set32(image, directory(5) + 4, 12);
    // This directory holds a file offset, unlike the others. It is set before the certificate is
    // appended, while the size of the image is still the place where it will start.
    set32(image, directory(4), static_cast<std::uint32_t>(image.size()));
    set32(image, directory(4) + 4, static_cast<std::uint32_t>(kCertificate.size()));
    image.insert(image.end(), kCertificate.begin(), kCertificate.end());
    set32(image, kOptional + 56, end);
    // SizeOfInitializedData: .rsrc and .reloc.
    set32(image, kOptional + 8, u32(image, sectionHeader(1) + 16) + u32(image, sectionHeader(2) + 16));
    return image;
}

Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    // The values repeat only after 256 bytes, because 13 is odd, so shifted or cut data shows up
    // in the comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return bytes;
}

TEST(ResourceTree, ReadsTheResourcesOfTheImage) {
    const Bytes original = image(pattern(300));
    // The PeImage is a temporary and gone after this line, so the tree must be usable without it.
    const sfx::ResourceTree tree{sfx::PeImage(original)};
    // The image stores "DATA"; finding it as "data" shows that letter case does not count in
    // names.
    const sfx::ResourceTree::Data* data = tree.find(sfx::kResourceTypeData, sfx::ResourceTree::Key::of("data"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->bytes, pattern(300));
    EXPECT_EQ(tree.find(sfx::kResourceTypeData, sfx::ResourceTree::Key::of("other")), nullptr);
    EXPECT_EQ(tree.find(sfx::kResourceTypeDialog, sfx::ResourceTree::Key::of("data")), nullptr);
}

struct RebuildCase {
    const char* name;
    std::size_t before;  // bytes of the resource in the image
    std::size_t after;   // and in the rebuilt one
};

void PrintTo(const RebuildCase& c, std::ostream* out) { *out << c.name; }

class ResourceSectionRebuild : public ::testing::TestWithParam<RebuildCase> {};

// The rebuilt image reads back the new resources (and the resources
// added), its relocations moved whole behind them with their directory,
// the certificate table moved with the end of the sections, and its sizes
// and checksum those of the new layout.
TEST_P(ResourceSectionRebuild, KeepsTheImageWhole) {
    const Bytes original = image(pattern(GetParam().before));
    const sfx::PeImage old(original);
    sfx::ResourceTree tree(old);
    tree.set(sfx::kResourceTypeData, sfx::ResourceTree::Key::of("DATA"), pattern(GetParam().after));
    tree.set(sfx::kResourceTypeData, sfx::ResourceTree::Key::of("ADDED"), Bytes{1, 2, 3});
    tree.set(sfx::kResourceTypeIcon, sfx::ResourceTree::Key::of(7), Bytes(40, 9));
    // The address is needed because the data entries hold addresses and not offsets in the
    // section.
    const Bytes section = tree.write(old.resourceAddress());
    const Bytes rebuilt = old.withResourceSection(section);

    const sfx::PeImage image(rebuilt);
    const sfx::ResourceTree read(image);
    // Stops the test before the pointer is dereferenced below.
    ASSERT_NE(read.find(sfx::kResourceTypeData, sfx::ResourceTree::Key::of("DATA")), nullptr);
    EXPECT_EQ(read.find(sfx::kResourceTypeData, sfx::ResourceTree::Key::of("DATA"))->bytes, pattern(GetParam().after));
    EXPECT_EQ(read.find(sfx::kResourceTypeData, sfx::ResourceTree::Key::of("ADDED"))->bytes, (Bytes{1, 2, 3}));
    EXPECT_EQ(read.find(sfx::kResourceTypeIcon, sfx::ResourceTree::Key::of(7))->bytes, Bytes(40, 9));

    EXPECT_EQ(u32(rebuilt, directory(2)), kResourceAddress);
    EXPECT_EQ(u32(rebuilt, directory(2) + 4), section.size());
    EXPECT_EQ(u32(rebuilt, sectionHeader(1) + 8), section.size());
    const std::uint32_t resourceRaw = u32(rebuilt, sectionHeader(1) + 16);
    // Together these three checks allow only the smallest multiple of 0x200 that holds the
    // section: 1025 bytes would take 0x600.
    EXPECT_EQ(resourceRaw % kFileAlignment, 0u);
    EXPECT_GE(resourceRaw, section.size());
    EXPECT_LT(resourceRaw - section.size(), kFileAlignment);

    // The next page boundary behind the new section. One of 0x1001 bytes needs two pages and puts
    // .reloc at 0x2000 + 0x2000 = 0x4000.
    const std::uint32_t relocationAddress =
        (kResourceAddress + static_cast<std::uint32_t>(section.size()) + kSectionAlignment - 1) / kSectionAlignment *
        kSectionAlignment;
    EXPECT_EQ(u32(rebuilt, sectionHeader(2) + 12), relocationAddress);
    // The resources keep their own file offset, so .reloc moves by the change in their raw size
    // alone.
    EXPECT_EQ(u32(rebuilt, sectionHeader(2) + 20), kResourceRaw + resourceRaw);
    EXPECT_EQ(u32(rebuilt, directory(5)), relocationAddress);
    EXPECT_EQ(u32(rebuilt, directory(5) + 4), 12u);
    const Bytes moved(rebuilt.begin() + kResourceRaw + resourceRaw, rebuilt.begin() + kResourceRaw + resourceRaw + 12);
    EXPECT_EQ(moved, relocations());
    // The 12 bytes of .reloc take one page, and the image ends behind it.
    EXPECT_EQ(u32(rebuilt, kOptional + 56), relocationAddress + kSectionAlignment);
    // Both raw sizes count, and .reloc fills a single block of the file.
    EXPECT_EQ(u32(rebuilt, kOptional + 8), resourceRaw + kFileAlignment);

    const std::uint32_t certificate = u32(rebuilt, directory(4));
    // Has to hold before the range is read out of the rebuilt file.
    ASSERT_LE(certificate + kCertificate.size(), rebuilt.size());
    EXPECT_EQ(std::string(rebuilt.begin() + certificate, rebuilt.begin() + certificate + kCertificate.size()),
              kCertificate);
    EXPECT_EQ(certificate % kFileAlignment, 0u) << "no longer where it was modulo 512";
    // Can be worked out on the finished bytes, because the sum leaves out the field at this
    // offset.
    EXPECT_EQ(u32(rebuilt, kOptional + 64), sfx::PeImage::checksum(rebuilt, kOptional + 64));
    // What comes before the resources stays as it was, but for the headers.
    EXPECT_TRUE(std::equal(original.begin() + 0x400, original.begin() + kResourceRaw, rebuilt.begin() + 0x400));
}

// Growing to 20000 bytes pushes .reloc from 0x3000 to 0x7000 or beyond, and shrinking starts from
// three pages of resources. With the same size the section still changes, as two resources are
// added.
INSTANTIATE_TEST_SUITE_P(Sizes, ResourceSectionRebuild,
                         ::testing::Values(RebuildCase{"Grows", 300, 20000}, RebuildCase{"Shrinks", 9000, 10},
                                           RebuildCase{"SameSize", 300, 300}),
                         [](const ::testing::TestParamInfo<RebuildCase>& info) { return info.param.name; });

// Format notes of the checksum: 16-bit words with the carries folded in,
// the checksum field left out, plus the length.
TEST(PeImage, ChecksumOfKnownBytes) {
    const Bytes bytes = {0xFF, 0xFF, 0x02, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x01};
    // 0xFFFF + 0x0002 folds to 0x0002; the field's four bytes at 4 do not
    // count; 0x0001 is the odd last byte.
    EXPECT_EQ(sfx::PeImage::checksum(bytes, 4), 0x0002u + 0x0001u + 9u);
}

struct Refusal {
    const char* name;
    // Called inside the test's try block, so each case gets a new image to spoil.
    std::function<Bytes()> image;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class PeImageRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PeImageRefusal, IsOneMksfxFailure) {
    try {
        const Bytes bytes = GetParam().image();
        const sfx::PeImage image(bytes);
        const sfx::ResourceTree tree(image);
        // Some refusals can only come from rebuilding, so the result is made even though nothing
        // looks at it.
        image.withResourceSection(tree.write(image.resourceAddress()));
        FAIL() << "not refused";
    } catch (const un::exception& failure) {
        EXPECT_EQ(failure.module(), "mksfx");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, PeImageRefusal,
    ::testing::Values(
        Refusal{"NoPeSignature",
                [] {
                    Bytes bytes = image(pattern(10));
                    set32(bytes, kPe, 0);
                    return bytes;
                }},
        Refusal{"NoResources",
                [] {
                    Bytes bytes = image(pattern(10));
                    set32(bytes, directory(2), 0);
                    return bytes;
                }},
        Refusal{"ResourcesInsideASection",
                [] {
                    Bytes bytes = image(pattern(10));
                    // The directory has to point at the start of a section, because the section is
                    // replaced whole.
                    set32(bytes, directory(2), kResourceAddress + 8);
                    return bytes;
                }},
        Refusal{"ASectionBehindThatCannotMove",
                [] {
                    Bytes bytes = image(pattern(10));
                    // Without its directory entry .reloc is just another section behind the
                    // resources, and nothing says it may be moved.
                    set32(bytes, directory(5), 0);
                    return bytes;
                }},
        Refusal{"DataEntryOutsideTheFile",
                [] {
                    Bytes bytes = image(pattern(10));
                    // The loaded image ends at 0x4000, so no section contains 0x9000.
                    set32(bytes, kResourceRaw + 0x48, 0x9000);
                    return bytes;
                }},
        Refusal{"TableBeyondTheSection",
                [] {
                    Bytes bytes = image(pattern(10));
                    // The type entry's link to the name table, now pointing far past the 0x200
                    // bytes of the section.
                    set32(bytes, kResourceRaw + 20, 0x80000000u | 0x7000);
                    return bytes;
                }},
        Refusal{"DataEntryWhereATableBelongs",
                [] {
                    Bytes bytes = image(pattern(10));
                    // The high bit is clear, so the type level leads straight to a data entry
                    // where the name table should come.
                    set32(bytes, kResourceRaw + 20, 0x48);
                    return bytes;
                }},
        Refusal{"SectionDataBeyondTheFile",
                [] {
                    Bytes bytes = image(pattern(10));
                    // .reloc starts at 0x800 in a file of less than 0xB00 bytes, so 0x10000 bytes
                    // of data cannot be there.
                    set32(bytes, sectionHeader(2) + 16, 0x10000);
                    return bytes;
                }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
