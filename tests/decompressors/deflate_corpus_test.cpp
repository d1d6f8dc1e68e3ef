// Real archives: every deflated entry of the corpus archives made by other
// tools decodes to its recorded size and CRC-32.  The transform reads from
// the entry's data to the end of the archive, as the Zip reader hands it
// its input.
#include "decompressors/deflate_decompressor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/decompressors/inflate_support.h"
#include "tests/decompressors/legacy_corpus_support.h"

namespace {

using inflate_test::Bytes;

// There is no bounds check: the caller makes sure that at + 1 is inside the vector.
std::uint32_t le16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
// le16 returns an unsigned value, so a top byte of 0x80 or more does not shift into a sign bit.
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

class DeflateCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(DeflateCorpus, DeflatedEntriesMatchTheirCrc) {
    std::ifstream file(std::string(SFX_CORPUS_DIR) + "/" + GetParam(), std::ios::binary);
    // A missing archive skips the test instead of failing it.
    if (!file) GTEST_SKIP() << "corpus archive " << GetParam() << " not found in " << SFX_CORPUS_DIR;
    Bytes archive((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    // Local file headers (APPNOTE 4.3.7) follow each other from the start.
    constexpr std::uint32_t kLocalSignature = 0x04034b50;
    constexpr std::uint32_t kDeflated = 8;
    unsigned decoded = 0;
    std::size_t at = 0;
    // The size test comes first so that the fixed 30-byte header can be read whole; the first
    // record with another signature ends the walk.
    while (at + 30 <= archive.size() && le32(archive, at) == kLocalSignature) {
        const std::uint32_t flags = le16(archive, at + 6);
        const std::uint32_t method = le16(archive, at + 8);
        const std::uint32_t crc = le32(archive, at + 14);
        const std::uint32_t packed = le32(archive, at + 18);
        const std::uint32_t size = le32(archive, at + 22);
        // The name and the extra field lie between header and data: at 0 with an 8-byte name and
        // no extra field, data starts at 38.
        const std::size_t data = at + 30 + le16(archive, at + 26) + le16(archive, at + 28);
        // With flag bit 3 set, the sizes and the CRC follow the data, so packed could not lead to
        // the next header.
        ASSERT_EQ(flags & 8u, 0u) << "entries with data descriptors are not walked here";
        if (method == kDeflated) {
            inflate_test::FragmentInput input(Bytes(archive.begin() + static_cast<std::ptrdiff_t>(data), archive.end()));
            inflate_test::RecordingOutput output;
            algorithm::zip::DeflateDecompressor decompressor;
            EXPECT_EQ(decompressor.process(input, output), size) << "entry at " << at;
            EXPECT_EQ(test::legacy::crc32(output.bytes), crc) << "entry at " << at;
            ++decoded;
        }
        // Steps by the recorded size, so one entry that decodes wrongly does not mislead the walk.
        at = data + packed;
    }
    // Without this an archive in which no deflated entry was found would pass.
    EXPECT_GT(decoded, 0u);
}

INSTANTIATE_TEST_SUITE_P(Archives, DeflateCorpus, ::testing::Values("PKZ204EN.ZIP", "test-winzip.zip"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 // Test names take letters, digits and underscores, so
                                 // "PKZ204EN.ZIP" becomes "PKZ204EN_ZIP". The cast is needed
                                 // because isalnum is undefined for negative values.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
