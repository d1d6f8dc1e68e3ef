#include "front_end/mksfx/stub_image.h"

#include "engine/exceptions.h"
#include "front_end/locator/executable_marker.h"
#include "front_end/locator/marked_executable_parser.h"
#include "front_end/mksfx/pe_resources.h"

#include <algorithm>
#include <cstring>

namespace sfx {
namespace {

[[noreturn]] void fail(const std::string& message) { throw un::exception(message, "mksfx"); }

const char* const kTemplateNames[kStepCount] = {"CONFIRMATION", "DESTINATION", "PASSWORD", "PROGRESS"};
const char* const kDestinationResource = "DESTINATION";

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
    if (path.size() > kDestinationPathMaximum)
        fail("the destination path is longer than " + std::to_string(kDestinationPathMaximum) + " characters");
    std::uint8_t record[kDestinationRecordSize] = {};
    record[kDestinationCodeOffset] = code;
    std::memcpy(record + kDestinationPathOffset, path.data(), path.size());
    std::uint8_t* target;
    std::size_t room;
    if (kind_ == Kind::windows) {
        PeResources resources(bytes_);
        auto resource = resources.find(kResourceTypeData, kDestinationResource);
        if (!resource) fail("the stub carries no DESTINATION setting");
        target = bytes_.data() + resource->dataOffset;
        room = resource->size;
    } else {
        target = bytes_.data() + settingsRecord() + kStubSettingsDestinationOffset;
        room = kDestinationRecordSize;
    }
    // The stub reads at most 259 characters and stops at the end of the
    // setting, so the longest path needs no NUL behind it.
    if (room < kDestinationPathOffset + path.size()) fail("the stub's DESTINATION setting has no room for the path");
    std::memcpy(target, record, std::min(room, kDestinationRecordSize));
}

void StubImage::removeDestination() {
    if (kind_ == Kind::windows) {
        PeResources resources(bytes_);
        if (auto resource = resources.find(kResourceTypeData, kDestinationResource)) resources.hide(*resource);
    } else {
        setDestination(kCurrentFolder);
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
