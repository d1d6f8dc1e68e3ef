#include "front_end/locator/marked_executable_parser.h"

#include "engine/exceptions.h"
#include "front_end/locator/executable_marker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An image of the given size filled with a non-zero pattern, starting
// with the ELF magic when elf, with the marker written at each of the
// given offsets (cut off at the end).
Bytes imageWithMarkers(std::size_t size, std::vector<std::size_t> markers, bool elf = false) {
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    if (elf) std::copy(sfx::kElfMagic.begin(), sfx::kElfMagic.end(), image.begin());
    for (std::size_t at : markers)
        for (std::size_t i = 0; i < sfx::kMarkerLength && at + i < size; ++i)
            image[at + i] = sfx::kMarker.bytes[i];
    return image;
}

struct LocatorCase {
    std::string name;
    std::size_t size;
    std::vector<std::size_t> markers;
    std::uint32_t expected;
    bool elf = false;
};

void PrintTo(const LocatorCase& c, std::ostream* out) { *out << c.name; }

class LocatorTest : public ::testing::TestWithParam<LocatorCase> {};

TEST_P(LocatorTest, FindsTheArchiveStart) {
    const LocatorCase& c = GetParam();
    Bytes image = imageWithMarkers(c.size, c.markers, c.elf);
    EXPECT_EQ(MarkedExecutableParser::archiveOffset(image), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Images, LocatorTest,
    ::testing::Values(
        LocatorCase{"Empty", 0, {}, 32},
        LocatorCase{"ShorterThanMarker", 31, {}, 32},
        LocatorCase{"TinyNoMarker", 100, {}, 32},
        LocatorCase{"MarkerOnly", 32, {0}, 32},
        LocatorCase{"MarkerAtZero", 4096, {0}, 32},
        LocatorCase{"MarkerBehindImage", 0x28000 + 1000, {0x28000}, 0x28020},
        LocatorCase{"MarkerOffBoundary", 4096, {513}, 32},
        LocatorCase{"MarkerOffBoundaryThenOn", 4096, {100, 1024}, 1056},
        LocatorCase{"TwoMarkersLowerWins", 8192, {1536, 512}, 544},
        LocatorCase{"MarkerCutOffAtEnd", 1024 + 31, {1024}, 32},
        LocatorCase{"MarkerEndingAtEnd", 1024 + 32, {1024}, 1056},
        LocatorCase{"LastCandidateBelowLimit", 0x80000 + 100, {0x80000 - 512}, 0x80000 - 480},
        LocatorCase{"MarkerAtLimit", 0x80000 + 100, {0x80000}, 32},
        LocatorCase{"MarkerBeyondLimit", 0x90000, {0x88000}, 32},
        // An ELF image is searched up to 2 MiB.
        LocatorCase{"ElfMarkerBeyondThePeLimit", 0x90000, {0x88000}, 0x88020, true},
        LocatorCase{"ElfLastCandidateBelowLimit", 0x200000 + 100, {0x200000 - 512}, 0x200000 - 480, true},
        LocatorCase{"ElfMarkerAtLimit", 0x200000 + 100, {0x200000}, 32, true}),
    [](const ::testing::TestParamInfo<LocatorCase>& info) { return info.param.name; });

// Self-extractors already made carry these 32 bytes: they never change.
// (That the stub's own copy lies off the 512-byte boundaries is checked on
// the built stub files, by mksfx and its end-to-end tests.)
TEST(Locator, MarkerBytesAreTheFormatOnes) {
    const std::uint8_t expected[sfx::kMarkerLength] = {
        0x9A, 0xC1, 0x89, 0xE7, 0x33, 0x0E, 0x26, 0xC6, 0x16, 0x70, 0xD8, 0x4C, 0xB1, 0x54, 0xF5, 0x10,
        0x7E, 0xFB, 0x24, 0xDA, 0xBD, 0x4C, 0x11, 0x80, 0x0A, 0xBA, 0xAA, 0xF2, 0x50, 0xC4, 0x28, 0xD7};
    EXPECT_EQ(std::memcmp(sfx::kMarker.bytes, expected, sfx::kMarkerLength), 0);
}

}  // namespace

namespace {

// A file of its own in a fresh temporary folder, removed afterwards.
class LocatorFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test programs run in parallel: a name of this test and a random
        // number keeps their folders apart.
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() /
                  ("locator-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path path = folder_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    std::filesystem::path folder_;
};

TEST_F(LocatorFileTest, MapsTheFileAndFindsTheMarker) {
    MarkedExecutableParser parser(write("stub.exe", imageWithMarkers(0x28000 + 4096, {0x28000})));
    EXPECT_EQ(parser.archiveOffset(), 0x28020u);
    parser.close();
}

TEST_F(LocatorFileTest, EmptyFileGivesThirtyTwo) {
    MarkedExecutableParser parser(write("empty.exe", {}));
    EXPECT_EQ(parser.archiveOffset(), 32u);
}

TEST_F(LocatorFileTest, MissingFileCannotBeOpened) {
    try {
        MarkedExecutableParser parser((folder_ / "missing.exe").string());
        FAIL() << "a missing file was opened";
    } catch (const un::exception& failure) {
        EXPECT_EQ(failure.module(), "MarkedExecutableParser");
        EXPECT_EQ(failure.message(), "cannot open the executable");
    }
}

TEST_F(LocatorFileTest, FolderCannotBeOpened) {
    EXPECT_THROW(MarkedExecutableParser parser(folder_.string()), un::exception);
}

}  // namespace
