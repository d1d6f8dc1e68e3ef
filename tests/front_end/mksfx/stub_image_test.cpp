#include "front_end/mksfx/stub_image.h"

#include "engine/exceptions.h"
#include "front_end/locator/executable_marker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kRecordAt = 1000;
// A 512-byte boundary behind the record, and the image's size.
constexpr std::size_t kBehindRecord = 140 * 512;
constexpr std::size_t kStubSize = kBehindRecord + 4096;
static_assert(kRecordAt + sfx::kStubSettingsSize < kBehindRecord);

// A Linux-stub-like image: filler around one settings record.
Bytes linuxStub(std::size_t size = kStubSize) {
    Bytes image(size, 0x5A);
    const sfx::StubSettings settings = sfx::defaultStubSettings();
    std::memcpy(image.data() + kRecordAt, &settings, sizeof settings);
    return image;
}

const std::uint8_t* record(const sfx::StubImage& stub) { return stub.bytes().data() + kRecordAt; }

TEST(StubImage, LinuxStubIsRecognised) {
    sfx::StubImage stub(linuxStub());
    EXPECT_EQ(stub.kind(), sfx::StubImage::Kind::posix);
    EXPECT_NO_THROW(stub.checkLocatable());
}

const std::uint8_t* destination(const sfx::StubImage& stub) {
    return record(stub) + sfx::kStubSettingsDestinationOffset;
}

std::string storedPath(const sfx::StubImage& stub) {
    return reinterpret_cast<const char*>(destination(stub) + sfx::kUtf8PathOffset);
}

TEST(StubImage, DestinationPathIsStoredWithItsCode) {
    sfx::StubImage stub(linuxStub());
    stub.setDestination(sfx::kStoredPath, "/opt/unpacked/");
    EXPECT_EQ(destination(stub)[sfx::kUtf8StateOffset], sfx::kUtf8RecordInForce);
    EXPECT_EQ(destination(stub)[sfx::kUtf8CodeOffset], sfx::kStoredPath);
    EXPECT_EQ(storedPath(stub), "/opt/unpacked/");
}

TEST(StubImage, ShorterPathClearsTheLongerOne) {
    sfx::StubImage stub(linuxStub());
    stub.setDestination(sfx::kStoredPath, "/a/much/longer/path");
    stub.setDestination(sfx::kTemporaryFolder);
    EXPECT_EQ(destination(stub)[sfx::kUtf8CodeOffset], sfx::kTemporaryFolder);
    for (std::size_t i = sfx::kUtf8PathOffset; i < sfx::kUtf8DestinationRecordSize; ++i)
        ASSERT_EQ(destination(stub)[i], 0) << i;
}

// The limit counts characters: 259 of the longest UTF-8 characters fit,
// and 259 is the most, whatever their bytes.
TEST(StubImage, LongestPathFits) {
    std::string path;
    for (std::size_t i = 0; i < sfx::kDestinationPathMaximum; ++i) path += "\U0001F600";
    sfx::StubImage stub(linuxStub());
    stub.setDestination(sfx::kStoredPath, path);
    EXPECT_EQ(storedPath(stub), path);
    EXPECT_EQ(record(stub)[sfx::kStubSettingsStepsOffset], sfx::kStepShown);
    stub.setDestination(sfx::kStoredPath, std::string(sfx::kDestinationPathMaximum, 'p'));
    EXPECT_EQ(storedPath(stub), std::string(sfx::kDestinationPathMaximum, 'p'));
}

TEST(StubImage, StepsAreSwitchedOffOneByOne) {
    sfx::StubImage stub(linuxStub());
    stub.skipStep(sfx::kPasswordStep);
    const std::uint8_t* steps = record(stub) + sfx::kStubSettingsStepsOffset;
    EXPECT_EQ(steps[sfx::kConfirmationStep], sfx::kStepShown);
    EXPECT_EQ(steps[sfx::kDestinationStep], sfx::kStepShown);
    EXPECT_EQ(steps[sfx::kPasswordStep], sfx::kStepSkipped);
    EXPECT_EQ(steps[sfx::kProgressStep], sfx::kStepShown);
}

TEST(StubImage, JobsAreStored) {
    sfx::StubImage stub(linuxStub());
    EXPECT_EQ(record(stub)[sfx::kStubSettingsJobsOffset], sfx::kJobsForEveryProcessor);
    stub.setJobs(3);
    EXPECT_EQ(record(stub)[sfx::kStubSettingsJobsOffset], 3);
}

TEST(StubImage, NothingOutsideTheRecordChanges) {
    const Bytes original = linuxStub();
    sfx::StubImage stub(original);
    stub.setDestination(sfx::kStoredPath, "/x");
    for (std::size_t step = 0; step < sfx::kStepCount; ++step) stub.skipStep(static_cast<sfx::Step>(step));
    stub.setJobs(1);
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (i < kRecordAt || i >= kRecordAt + sfx::kStubSettingsSize) {
            ASSERT_EQ(stub.bytes()[i], original[i]) << i;
        }
    }
}

// Named ways in which a stub is refused.
struct Refusal {
    std::string name;
    std::function<void()> attempt;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class StubImageRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(StubImageRefusal, IsOneMksfxFailure) {
    try {
        GetParam().attempt();
        FAIL() << "not refused";
    } catch (const un::exception& failure) {
        EXPECT_EQ(failure.module(), "mksfx");
        EXPECT_FALSE(failure.message().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stubs, StubImageRefusal,
    ::testing::Values(
        Refusal{"NoRecord", [] { sfx::StubImage stub(Bytes(4096, 0x5A)); }},
        Refusal{"TwoRecords",
                [] {
                    Bytes image = linuxStub();
                    std::memcpy(image.data() + kBehindRecord + 3, image.data() + kRecordAt,
                                sfx::kStubSettingsSignatureLength);
                    sfx::StubImage stub(image);
                }},
        Refusal{"RecordCutOff",
                [] {
                    Bytes image = linuxStub();
                    image.resize(kRecordAt + sfx::kStubSettingsSize - 1);
                    sfx::StubImage stub(image);
                }},
        Refusal{"PathTooLong",
                [] {
                    sfx::StubImage stub(linuxStub());
                    stub.setDestination(sfx::kStoredPath, std::string(sfx::kDestinationPathMaximum + 1, 'p'));
                }},
        Refusal{"PathOfTooManyCharacters",
                [] {
                    std::string path;
                    for (std::size_t i = 0; i <= sfx::kDestinationPathMaximum; ++i) path += "\u00e9";
                    sfx::StubImage stub(linuxStub());
                    stub.setDestination(sfx::kStoredPath, path);
                }},
        Refusal{"PathNotUtf8",
                [] {
                    sfx::StubImage stub(linuxStub());
                    stub.setDestination(sfx::kStoredPath, "/caf\xe9");
                }},
        Refusal{"TooLargeForTheLocator",
                [] {
                    sfx::StubImage stub(linuxStub(sfx::kMarkerSearchLimit - 511));
                    stub.checkLocatable();
                }},
        Refusal{"MarkerCopyAtABoundary",
                [] {
                    Bytes image = linuxStub();
                    std::memcpy(image.data() + kBehindRecord, sfx::kMarker.bytes, sfx::kMarkerLength);
                    sfx::StubImage stub(image);
                    stub.checkLocatable();
                }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST(StubImage, LargestLocatableStubIsAccepted) {
    sfx::StubImage stub(linuxStub(sfx::kMarkerSearchLimit - 512));
    EXPECT_NO_THROW(stub.checkLocatable());
}

TEST(StubImage, MarkerCopyOffABoundaryIsHarmless) {
    Bytes image = linuxStub();
    std::memcpy(image.data() + kBehindRecord + 1, sfx::kMarker.bytes, sfx::kMarkerLength);
    sfx::StubImage stub(image);
    EXPECT_NO_THROW(stub.checkLocatable());
}

}  // namespace
