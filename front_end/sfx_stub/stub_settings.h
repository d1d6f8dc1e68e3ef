// StubSettings: the Linux stub's built-in settings, one fixed-size record
// inside the binary that mksfx finds by its signature and patches in place
// (the Linux counterpart of the Windows stub's destination, jobs and
// settings resources and of its four dialog templates).
//
//   offset 0     16 bytes    signature kStubSettingsSignature (NUL-padded)
//   offset 16    1040 bytes  the destination setting, a UTF8DESTINATION
//                            record (destination_record.h), always in force
//   offset 1056  4 bytes     the steps: confirmation, destination,
//                            password, progress; 1 shown, 0 skipped
//   offset 1060  1 byte      the jobs (jobs_record.h)
//   offset 1061  64 KiB      the package settings, a settings record
//                            (settings_record.h) padded with zeros; all
//                            zeros: none
#pragma once

#include "front_end/sfx_stub/destination_record.h"
#include "front_end/sfx_stub/jobs_record.h"
#include "front_end/sfx_stub/settings_record.h"

#include <cstddef>
#include <cstdint>

namespace sfx {

enum Step : std::size_t {
    kConfirmationStep = 0,
    kDestinationStep = 1,
    kPasswordStep = 2,
    kProgressStep = 3,
    kStepCount = 4,
};

inline constexpr std::size_t kStubSettingsSignatureLength = 16;
// The third layout (the second, the destination in UTF-8, and the package
// settings behind it): a builder that knows only an earlier one does not
// find this record, and this builder does not find an earlier one, rather
// than write across it or past its end.
inline constexpr char kStubSettingsSignature[kStubSettingsSignatureLength] = "sfx-stub-conf-3";
inline constexpr std::uint8_t kStepShown = 1;
inline constexpr std::uint8_t kStepSkipped = 0;

struct StubSettings {
    char signature[kStubSettingsSignatureLength];
    std::uint8_t destination[kUtf8DestinationRecordSize];
    std::uint8_t steps[kStepCount];
    std::uint8_t jobs;
    std::uint8_t settings[kSettingsRecordMaximum];
};

inline constexpr std::size_t kStubSettingsDestinationOffset = 16;
inline constexpr std::size_t kStubSettingsStepsOffset = 1056;
inline constexpr std::size_t kStubSettingsJobsOffset = 1060;
inline constexpr std::size_t kStubSettingsSettingsOffset = 1061;
inline constexpr std::size_t kStubSettingsSize = 1061 + kSettingsRecordMaximum;
static_assert(offsetof(StubSettings, destination) == kStubSettingsDestinationOffset);
static_assert(offsetof(StubSettings, steps) == kStubSettingsStepsOffset);
static_assert(offsetof(StubSettings, jobs) == kStubSettingsJobsOffset);
static_assert(offsetof(StubSettings, settings) == kStubSettingsSettingsOffset);
static_assert(sizeof(StubSettings) == kStubSettingsSize);

// The record as a freshly built stub carries it: the current folder, every
// step shown, no package settings.
constexpr StubSettings defaultStubSettings() {
    StubSettings settings{};
    for (std::size_t i = 0; i < kStubSettingsSignatureLength; ++i)
        settings.signature[i] = kStubSettingsSignature[i];
    settings.destination[kUtf8StateOffset] = kUtf8RecordInForce;
    settings.destination[kUtf8CodeOffset] = kCurrentFolder;
    for (std::size_t i = 0; i < kStepCount; ++i) settings.steps[i] = kStepShown;
    settings.jobs = kJobsForEveryProcessor;
    return settings;
}

}  // namespace sfx
