/*
 * Checks how a stub's embedded settings are found, changed and read back, using an artificial
 * Linux stub instead of a built one. The image is filler with the ELF magic in front and one
 * default settings record at a known offset. Tests patch it through the setters of StubImage, then
 * look at the raw bytes of the record or ask the getters, so both views are held to the same
 * layout. The refusal cases damage the image or pass values it cannot take. A further group tries
 * the size and marker conditions under which the locator can still find an appended archive.
 */
#include "front_end/mksfx/stub_image.h"

#include "engine/exceptions.h"
#include "front_end/locator/executable_marker.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// Several tests write a second signature or a marker at or just behind kBehindRecord. If the
// record reached that far, they would overwrite it and be refused for another reason than the one
// they try.
static_assert(kRecordAt + sfx::kStubSettingsSize < kBehindRecord);

// A Linux-stub-like image: the ELF magic, filler around one settings
// record.
Bytes linuxStub(std::size_t size = kStubSize) {
    // The size must leave room for the record at kRecordAt, or the copy below writes outside the
    // image.
    Bytes image(size, 0x5A);
    std::copy(sfx::kElfMagic.begin(), sfx::kElfMagic.end(), image.begin());
    const sfx::StubSettings settings = sfx::defaultStubSettings();
    std::memcpy(image.data() + kRecordAt, &settings, sizeof settings);
    return image;
}

// The stub's settings record, or a field of it, as the stub's bytes have it.
Bytes record(const sfx::StubImage& stub, std::size_t offset = 0, std::size_t length = sfx::kStubSettingsSize) {
    // Both iterators below must come from one container, so the bytes are held in a local and not
    // asked for twice.
    const Bytes bytes = stub.bytes();
    return Bytes(bytes.begin() + kRecordAt + offset, bytes.begin() + kRecordAt + offset + length);
}

TEST(StubImage, LinuxStubIsRecognised) {
    sfx::StubImage stub(linuxStub());
    EXPECT_EQ(stub.kind(), sfx::StubImage::Kind::posix);
    EXPECT_NO_THROW(sfx::StubImage::checkLocatable(stub.bytes()));
}

Bytes destination(const sfx::StubImage& stub) {
    return record(stub, sfx::kStubSettingsDestinationOffset, sfx::kUtf8DestinationRecordSize);
}

std::string storedPath(const sfx::StubImage& stub) {
    const Bytes record = destination(stub);
    // Read as a C string, so the path ends at the first zero byte; a stored path without one would
    // be read past its record.
    return reinterpret_cast<const char*>(record.data() + sfx::kUtf8PathOffset);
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
    const Bytes record = destination(stub);
    // Every byte up to the end of the record is checked, not just the first, because a rest of the
    // longer path would stay in the file even though a reader stops at the first zero.
    for (std::size_t i = sfx::kUtf8PathOffset; i < sfx::kUtf8DestinationRecordSize; ++i) ASSERT_EQ(record[i], 0) << i;
}

// The limit counts characters: 259 of the longest UTF-8 characters fit,
// and 259 is the most, whatever their bytes.
TEST(StubImage, LongestPathFits) {
    std::string path;
    // Each of these characters takes four bytes in UTF-8, so the path is 259 * 4 = 1036 bytes
    // long.
    for (std::size_t i = 0; i < sfx::kDestinationPathMaximum; ++i) path += "\U0001F600";
    sfx::StubImage stub(linuxStub());
    stub.setDestination(sfx::kStoredPath, path);
    EXPECT_EQ(storedPath(stub), path);
    // The first step must still have its default, which shows that the longest path did not spill
    // over into the step flags.
    EXPECT_EQ(record(stub)[sfx::kStubSettingsStepsOffset], sfx::kStepShown);
    // The same number of characters in one byte each: 259 bytes have to replace 1036 without a
    // remainder of the old path.
    stub.setDestination(sfx::kStoredPath, std::string(sfx::kDestinationPathMaximum, 'p'));
    EXPECT_EQ(storedPath(stub), std::string(sfx::kDestinationPathMaximum, 'p'));
}

TEST(StubImage, StepsAreSwitchedOffOneByOne) {
    sfx::StubImage stub(linuxStub());
    stub.skipStep(sfx::kPasswordStep);
    // There is one byte for each step, and the step constants serve as indexes into them.
    const Bytes steps = record(stub, sfx::kStubSettingsStepsOffset, sfx::kStepCount);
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
    // Uses the setters on every step as well as the destination and the jobs, so a wrong offset in
    // one of them would show as a changed byte outside the record.
    for (std::size_t step = 0; step < sfx::kStepCount; ++step) stub.skipStep(static_cast<sfx::Step>(step));
    stub.setJobs(1);
    const Bytes patched = stub.bytes();
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (i < kRecordAt || i >= kRecordAt + sfx::kStubSettingsSize) {
            ASSERT_EQ(patched[i], original[i]) << i;
        }
    }
}

// The settings record fills its field, a shorter one after a longer one
// leaving zeros behind it, and reads back as the stubs read it.
TEST(StubImage, SettingsGoIntoTheirField) {
    sfx::StubImage stub(linuxStub());
    sfx::PackageSettings settings;
    settings.licence = std::string(5000, 'l');
    settings.run = "setup.sh --quiet";
    stub.setSettings(sfx::encodeSettingsRecord(settings));
    // The whole field is given to the reader, with the zeros behind the encoded record, so the
    // reader has to find the record's end by itself.
    EXPECT_EQ(sfx::readSettingsRecord(record(stub, sfx::kStubSettingsSettingsOffset, sfx::kSettingsRecordMaximum)),
              settings);
    sfx::PackageSettings shorter;
    shorter.title = "T";
    const Bytes encoded = sfx::encodeSettingsRecord(shorter);
    stub.setSettings(encoded);
    // The record of the first settings held a licence of 5000 characters, so most of it lies
    // behind the new, shorter one and has to be zeroed.
    const Bytes field = record(stub, sfx::kStubSettingsSettingsOffset, sfx::kSettingsRecordMaximum);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), field.begin()));
    EXPECT_TRUE(std::all_of(field.begin() + static_cast<std::ptrdiff_t>(encoded.size()), field.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(stub.settings(), shorter);
}

// What --info reads is what the setters wrote.
TEST(StubImage, ReadsBackWhatWasSet) {
    sfx::StubImage stub(linuxStub());
    // The values before any setter is called are the defaults of defaultStubSettings: the current
    // folder and empty package settings.
    EXPECT_EQ(stub.destination().code, sfx::kCurrentFolder);
    EXPECT_TRUE(stub.settings().empty());
    stub.setDestination(sfx::kStoredPath, "/opt/tool");
    stub.skipStep(sfx::kDestinationStep);
    stub.setJobs(2);
    EXPECT_EQ(stub.destination().code, sfx::kStoredPath);
    EXPECT_EQ(stub.destination().path, "/opt/tool");
    EXPECT_TRUE(stub.stepShown(sfx::kConfirmationStep));
    EXPECT_FALSE(stub.stepShown(sfx::kDestinationStep));
    EXPECT_EQ(stub.jobs(), 2);
    // Icon, version and signature can be asked of a Linux stub too: the answers are empty or
    // false, not a refusal as with setIcon and setVersionText.
    EXPECT_TRUE(stub.icon().empty());
    EXPECT_FALSE(stub.version());
    EXPECT_FALSE(stub.isSigned());
}

// Named ways in which a stub is refused.
struct Refusal {
    std::string name;
    // A function and not a finished stub, because the constructor itself may throw and has to do
    // so inside the test's try block, not while the cases are being listed.
    std::function<void()> attempt;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class StubImageRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(StubImageRefusal, IsOneMksfxFailure) {
    try {
        GetParam().attempt();
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // below and fails the test as well.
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
                    // The signature alone, without the rest of a record, is enough to count as a
                    // second one. The odd offset shows that the search is not limited to aligned
                    // positions.
                    std::memcpy(image.data() + kBehindRecord + 3, image.data() + kRecordAt,
                                sfx::kStubSettingsSignatureLength);
                    sfx::StubImage stub(image);
                }},
        Refusal{"RecordCutOff",
                [] {
                    Bytes image = linuxStub();
                    // One byte less than the record needs: its signature is still whole, but its
                    // last byte is gone.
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
                    // The <= makes 260 characters, one too many. They take only 520 bytes, far
                    // fewer than the 1036 that fit in LongestPathFits, so it is the count of
                    // characters that refuses them.
                    for (std::size_t i = 0; i <= sfx::kDestinationPathMaximum; ++i) path += "\u00e9";
                    sfx::StubImage stub(linuxStub());
                    stub.setDestination(sfx::kStoredPath, path);
                }},
        Refusal{"IconForTheLinuxStub",
                [] {
                    sfx::StubImage stub(linuxStub());
                    stub.setIcon({sfx::IconImage{16, 16, 0, 1, 32, Bytes(100)}});
                }},
        Refusal{"VersionForTheLinuxStub",
                [] {
                    sfx::StubImage stub(linuxStub());
                    stub.setVersionText(sfx::kProductName, "P");
                }},
        Refusal{"PathNotUtf8",
                [] {
                    sfx::StubImage stub(linuxStub());
                    // 0xE9 opens a sequence of three bytes in UTF-8, but the text ends right
                    // behind it.
                    stub.setDestination(sfx::kStoredPath, "/caf\xe9");
                }},
        Refusal{"TooLargeForTheLocator",
                [] {
                    // One byte more than the largest stub accepted. The marker goes to the next
                    // multiple of 512, and limit - 511 rounds up to the limit itself, where the
                    // search no longer looks.
                    sfx::StubImage stub(linuxStub(sfx::kElfMarkerSearchLimit - 511));
                    sfx::StubImage::checkLocatable(stub.bytes());
                }},
        Refusal{"WindowsImageTooLargeForTheLocator",
                [] { sfx::StubImage::checkLocatable(Bytes(sfx::kMarkerSearchLimit - 511, 0x5A)); }},
        Refusal{"MarkerCopyAtABoundary",
                [] {
                    Bytes image = linuxStub();
                    // kBehindRecord is a multiple of 512, a place where the locator expects the
                    // marker, so it could take this copy for the real one and look for the archive
                    // inside the stub.
                    std::memcpy(image.data() + kBehindRecord, sfx::kMarker.bytes, sfx::kMarkerLength);
                    sfx::StubImage stub(image);
                    sfx::StubImage::checkLocatable(stub.bytes());
                }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// A Linux stub is searched up to 2 MiB, any other image up to 512 KiB.
TEST(StubImage, LargestLocatableStubIsAccepted) {
    // limit - 512 is itself a multiple of 512, so the marker follows without padding and is the
    // last one the search can reach.
    sfx::StubImage stub(linuxStub(sfx::kElfMarkerSearchLimit - 512));
    EXPECT_NO_THROW(sfx::StubImage::checkLocatable(stub.bytes()));
    EXPECT_NO_THROW(sfx::StubImage::checkLocatable(Bytes(sfx::kMarkerSearchLimit - 512, 0x5A)));
}

TEST(StubImage, MarkerCopyOffABoundaryIsHarmless) {
    Bytes image = linuxStub();
    // One byte behind the boundary. The same copy exactly on it is refused in
    // MarkerCopyAtABoundary.
    std::memcpy(image.data() + kBehindRecord + 1, sfx::kMarker.bytes, sfx::kMarkerLength);
    sfx::StubImage stub(image);
    EXPECT_NO_THROW(sfx::StubImage::checkLocatable(stub.bytes()));
}

}  // namespace
