#include "front_end/mksfx/stub_image.h"

#include "engine/exceptions.h"
#include "front_end/locator/executable_marker.h"
#include "front_end/locator/marked_executable_parser.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace sfx {
namespace {

[[noreturn]] void fail(const std::string& message) { throw un::exception(message, "mksfx"); }

const char* const kTemplateNames[kStepCount] = {"CONFIRMATION", "DESTINATION", "PASSWORD", "PROGRESS"};

}  // namespace

StubImage::StubImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    if (PeResources::isPeImage(bytes_)) {
        kind_ = Kind::windows;
        PeResources resources(bytes_);
        if (!resources.find(kResourceTypeData, kDestinationResource))
            fail("the stub carries no DESTINATION setting");
    } else {
        kind_ = Kind::posix;
        settingsRecord();
    }
}

// The one place of the Linux stub's settings record, found by its
// signature.
std::size_t StubImage::settingsRecord() const {
    const auto* signature = reinterpret_cast<const std::uint8_t*>(kStubSettingsSignature);
    auto found = std::search(bytes_.begin(), bytes_.end(), signature, signature + kStubSettingsSignatureLength);
    if (found == bytes_.end()) fail("the stub is neither a Windows stub nor a Linux stub with a settings record");
    if (std::search(found + 1, bytes_.end(), signature, signature + kStubSettingsSignatureLength) != bytes_.end())
        fail("the stub holds more than one settings record");
    const std::size_t at = static_cast<std::size_t>(found - bytes_.begin());
    if (bytes_.size() - at < kStubSettingsSize) fail("the stub's settings record is cut off");
    return at;
}

void StubImage::setDestination(std::uint8_t code, const std::string& path) {
    const std::optional<std::size_t> characters = utf8Characters(path);
    if (!characters) fail("the destination path is not UTF-8 text");
    if (*characters > kDestinationPathMaximum)
        fail("the destination path is longer than " + std::to_string(kDestinationPathMaximum) + " characters");
    const Destination destination{code, path};
    if (kind_ == Kind::windows) {
        PeResources resources(bytes_);
        store(resources, kUtf8DestinationResource, utf8DestinationRecord(destination));
        store(resources, kDestinationResource, ansiDestinationRecord(destination));
    } else {
        const std::vector<std::uint8_t> record = utf8DestinationRecord(destination);
        std::copy(record.begin(), record.end(),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(settingsRecord() + kStubSettingsDestinationOffset));
    }
}

// The stub reads a record only up to the end of its resource, so one that
// is shorter than the record takes it while the bytes that are not zero
// fit.
void StubImage::store(const PeResources& resources, const char* name, const std::vector<std::uint8_t>& record) {
    const std::optional<PeResources::Resource> resource = resources.find(kResourceTypeData, name);
    if (!resource) fail(std::string("the stub carries no ") + name + " setting");
    const auto used = std::find_if(record.rbegin(), record.rend(), [](std::uint8_t b) { return b != 0; });
    if (resource->size < static_cast<std::size_t>(record.rend() - used))
        fail(std::string("the stub's ") + name + " setting has no room for the path");
    std::copy_n(record.begin(), std::min<std::size_t>(resource->size, record.size()),
                bytes_.begin() + static_cast<std::ptrdiff_t>(resource->dataOffset));
}

void StubImage::removeDestination() {
    if (kind_ == Kind::windows) {
        PeResources resources(bytes_);
        for (const char* name : {kUtf8DestinationResource, kDestinationResource})
            if (auto resource = resources.find(kResourceTypeData, name)) resources.hide(*resource);
    } else {
        setDestination(kCurrentFolder);
    }
}

void StubImage::setJobs(std::uint8_t jobs) {
    if (kind_ == Kind::windows) {
        PeResources resources(bytes_);
        const std::optional<PeResources::Resource> resource = resources.find(kResourceTypeData, kJobsResource);
        if (!resource || resource->size <= kJobsOffset) fail("the stub carries no JOBS setting");
        bytes_[resource->dataOffset + kJobsOffset] = jobs;
    } else {
        bytes_[settingsRecord() + kStubSettingsJobsOffset] = jobs;
    }
}

void StubImage::skipStep(Step step) {
    if (kind_ == Kind::windows) {
        PeResources resources(bytes_);
        if (auto resource = resources.find(kResourceTypeDialog, kTemplateNames[step])) resources.hide(*resource);
    } else {
        bytes_[settingsRecord() + kStubSettingsStepsOffset + step] = kStepSkipped;
    }
}

void StubImage::checkLocatable() const {
    const std::size_t padded = (bytes_.size() + kMarkerAlignment - 1) / kMarkerAlignment * kMarkerAlignment;
    if (padded >= kMarkerSearchLimit)
        fail("the stub is " + std::to_string(bytes_.size()) + " bytes long; its archive would lie beyond 512 KiB");
    for (std::size_t candidate = 0; candidate + kMarkerLength <= bytes_.size(); candidate += kMarkerAlignment)
        if (std::memcmp(bytes_.data() + candidate, kMarker.bytes, kMarkerLength) == 0)
            fail("the stub holds a copy of the marker at offset " + std::to_string(candidate));
}

}  // namespace sfx
