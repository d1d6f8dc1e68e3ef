/*
 * Checks the layout of a finished self-extractor by writing one and reading it back. Each case
 * gives a stub size and the padding expected behind it; the test passes the stub and a short
 * archive to the writer, loads the resulting file and compares it region by region. The locator's
 * parser then has to find the same archive offset that the test worked out for itself, which ties
 * the writing side to the reading side.
 */
#include "front_end/mksfx/self_extractor_writer.h"

#include "front_end/locator/executable_marker.h"
#include "front_end/locator/marked_executable_parser.h"
#include "file_system/file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

namespace {

struct LayoutCase {
    std::string name;
    std::size_t stubSize;
    // The zero bytes needed to reach the next multiple of 512: 1025 + 511 = 1536 and 1023 + 1 =
    // 1024, while 1024 needs none.
    std::size_t padding;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class SelfExtractorLayout : public ::testing::TestWithParam<LayoutCase> {};

// The marker follows the stub at the next 512-byte boundary, the archive
// follows unchanged, and the locator finds the archive's first byte.
TEST_P(SelfExtractorLayout, PutsTheArchiveBehindTheMarker) {
    const LayoutCase& c = GetParam();
    const std::vector<std::uint8_t> stub(c.stubSize, 0x11);
    const std::string zip = "PK\x05\x06 an archive";
    std::istringstream archive(zip);
    // Test programs of several builds run at once: a random number keeps
    // their files apart.
    const std::string path = ::testing::TempDir() + "layout-" + c.name + "-" + std::to_string(std::random_device()()) + ".exe";
    io::File output;
    output.create(path);
    sfx::SelfExtractorWriter::write(stub, archive, output);
    output.close();
    std::ifstream written(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    written.close();
    // Removed before the first assertion, since a failing ASSERT returns at once and would leave
    // the file behind.
    std::remove(path.c_str());
    const std::size_t markerAt = c.stubSize + c.padding;
    // The size must be right before the checks below, which read at offsets counted from markerAt
    // and would otherwise run past the end.
    ASSERT_EQ(file.size(), markerAt + sfx::kMarkerLength + zip.size());
    EXPECT_EQ(file.substr(markerAt + sfx::kMarkerLength), zip);
    EXPECT_EQ(file.substr(c.stubSize, c.padding), std::string(c.padding, '\0'));
    EXPECT_EQ(std::memcmp(file.data() + markerAt, sfx::kMarker.bytes, sfx::kMarkerLength), 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    EXPECT_EQ(MarkedExecutableParser::archiveOffset({bytes, file.size()}), markerAt + sfx::kMarkerLength);
}

INSTANTIATE_TEST_SUITE_P(Stubs, SelfExtractorLayout,
                         ::testing::Values(LayoutCase{"OnABoundary", 1024, 0}, LayoutCase{"OneByteOver", 1025, 511},
                                           LayoutCase{"OneByteShort", 1023, 1},
                                           LayoutCase{"TypicalStub", 163840 + 77, 512 - 77}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

}  // namespace
