/*
 * Reads and changes the settings held inside a self-extractor stub. The constructor tells the two
 * kinds apart: a PE image gets its resources parsed into resources_, and the setters and getters
 * then work on that tree while bytes_ stays as read, so bytes() has to join the two. For any other
 * stub resources_ stays empty and bytes_ itself is patched, at offsets from a record that
 * settingsRecord() looks up anew for each access. checkLocatable() belongs after the last setter,
 * on what bytes() returns.
 */
#include "front_end/mksfx/stub_image.h"

#include "front_end/mksfx/builder_failure.h"
#include "front_end/locator/executable_marker.h"
#include "front_end/locator/marked_executable_parser.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace sfx {
namespace {

// Indexed by Step, so the order must follow that enum's values; otherwise skipStep() would remove
// another dialog's template.
const char* const kTemplateNames[kStepCount] = {"CONFIRMATION", "DESTINATION", "PASSWORD", "PROGRESS"};

using Key = ResourceTree::Key;

}  // namespace

StubImage::StubImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    if (PeImage::isPeImage(bytes_)) {
        kind_ = Kind::windows;
        resources_.emplace(PeImage(bytes_));
        if (!resources_->find(kResourceTypeData, Key::of(kDestinationResource)))
            fail("the stub carries no DESTINATION setting");
    } else {
        kind_ = Kind::posix;
        // Called for its checks alone: it throws unless there is exactly one complete record, so
        // the position is dropped.
        settingsRecord();
    }
}

std::vector<std::uint8_t> StubImage::bytes() const {
    if (kind_ == Kind::posix) return bytes_;
    const PeImage image(bytes_);
    // The tree is written for the section's address because the data entries of a PE resource
    // section hold image-relative addresses, not offsets within the section.
    return image.withResourceSection(resources_->write(image.resourceAddress()));
}

// The one place of the Linux stub's settings record, found by its
// signature.
std::size_t StubImage::settingsRecord() const {
    const auto* signature = reinterpret_cast<const std::uint8_t*>(kStubSettingsSignature);
    auto found = std::search(bytes_.begin(), bytes_.end(), signature, signature + kStubSettingsSignatureLength);
    if (found == bytes_.end()) fail("the stub is neither a Windows stub nor a Linux stub with a settings record");
    // Starts one byte after the first hit; with two records it would be unclear which one to
    // patch.
    if (std::search(found + 1, bytes_.end(), signature, signature + kStubSettingsSignatureLength) != bytes_.end())
        fail("the stub holds more than one settings record");
    const std::size_t at = static_cast<std::size_t>(found - bytes_.begin());
    // Keeps every offset within the record inside bytes_, which the setters index without a check
    // of their own.
    if (bytes_.size() - at < kStubSettingsSize) fail("the stub's settings record is cut off");
    return at;
}

std::span<const std::uint8_t> StubImage::settingsField(std::size_t offset, std::size_t length) const {
    return std::span<const std::uint8_t>(bytes_).subspan(settingsRecord() + offset, length);
}

// Comes first in the icon and version setters, as resources_ is empty for a Linux stub and must
// not be dereferenced.
void StubImage::requireWindows() const {
    if (kind_ != Kind::windows) fail("the Linux stub has no icon or version resource");
}

void StubImage::setDestination(std::uint8_t code, const std::string& path) {
    const std::optional<std::size_t> characters = utf8Characters(path);
    if (!characters) fail("the destination path is not UTF-8 text");
    if (*characters > kDestinationPathMaximum)
        fail("the destination path is longer than " + std::to_string(kDestinationPathMaximum) + " characters");
    const Destination destination{code, path};
    if (kind_ == Kind::windows) {
        // Both records are looked up before either is written, so a refusal leaves the tree as it
        // was. It also means that a Windows stub takes no destination once removeDestination() has
        // taken the records out.
        for (const char* name : {kUtf8DestinationResource, kDestinationResource})
            if (!resources_->find(kResourceTypeData, Key::of(name)))
                fail(std::string("the stub carries no ") + name + " setting");
        resources_->set(kResourceTypeData, Key::of(kUtf8DestinationResource), utf8DestinationRecord(destination));
        resources_->set(kResourceTypeData, Key::of(kDestinationResource), ansiDestinationRecord(destination));
    } else {
        const std::vector<std::uint8_t> record = utf8DestinationRecord(destination);
        std::copy(record.begin(), record.end(),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(settingsRecord() + kStubSettingsDestinationOffset));
    }
}

void StubImage::removeDestination() {
    if (kind_ == Kind::windows) {
        for (const char* name : {kUtf8DestinationResource, kDestinationResource})
            resources_->remove(kResourceTypeData, Key::of(name));
    } else {
        // The Linux record has a fixed place and cannot be left out, so an empty path overwrites
        // it.
        setDestination(kCurrentFolder);
    }
}

void StubImage::setJobs(std::uint8_t jobs) {
    if (kind_ == Kind::windows) {
        ResourceTree::Data* record = resources_->find(kResourceTypeData, Key::of(kJobsResource));
        // Only one byte of the existing record changes; a record of exactly kJobsOffset bytes ends
        // just before it and is refused.
        if (!record || record->bytes.size() <= kJobsOffset) fail("the stub carries no JOBS setting");
        record->bytes[kJobsOffset] = jobs;
    } else {
        bytes_[settingsRecord() + kStubSettingsJobsOffset] = jobs;
    }
}

void StubImage::skipStep(Step step) {
    if (kind_ == Kind::windows)
        resources_->remove(kResourceTypeDialog, Key::of(kTemplateNames[step]));
    else
        bytes_[settingsRecord() + kStubSettingsStepsOffset + step] = kStepSkipped;
}

void StubImage::setSettings(const std::vector<std::uint8_t>& record) {
    assert(record.size() <= kSettingsRecordMaximum);
    if (kind_ == Kind::windows) {
        resources_->set(kResourceTypeData, Key::of(kSettingsResource), record);
    } else {
        const auto field = bytes_.begin() + static_cast<std::ptrdiff_t>(settingsRecord() + kStubSettingsSettingsOffset);
        // Clears the whole field first, or the tail of a longer record would stay behind a shorter
        // one: 40 bytes over 100 would leave bytes 40 to 99.
        std::fill_n(field, kSettingsRecordMaximum, 0);
        std::copy(record.begin(), record.end(), field);
    }
}

// The old images go with their group; the new ones take IDs above every
// image ID still in use.
void StubImage::setIcon(const std::vector<IconImage>& images) {
    requireWindows();
    // Must run before the group is replaced below, as the old image IDs are known only from it.
    for (const GroupIconEntry& entry : icon()) resources_->remove(kResourceTypeIcon, Key::of(entry.id));
    // Named images have no number and do not count. With images 2 and 7 left the new ones start at
    // 8, with none left at 1.
    std::uint32_t firstId = 1;
    if (const ResourceTree::Names* icons = resources_->names(kResourceTypeIcon))
        for (const auto& entry : *icons)
            if (!entry.first.named) firstId = std::max<std::uint32_t>(firstId, entry.first.id + 1u);
    // The last ID used is firstId + images.size() - 1 and must fit 16 bits: from 0xFFFE two images
    // fit, three do not.
    if (firstId + images.size() > 0x10000) fail("the stub has no room for more icon images");
    for (std::size_t i = 0; i < images.size(); ++i)
        resources_->set(kResourceTypeIcon, Key::of(static_cast<std::uint16_t>(firstId + i)), images[i].bytes);
    resources_->set(kResourceTypeGroupIcon, Key::of(kIconResource),
                    groupIconRecord(images, static_cast<std::uint16_t>(firstId)));
}

VersionInfo StubImage::windowsVersion() const {
    std::optional<VersionInfo> info = version();
    if (!info) fail("the stub has no version resource");
    return *info;
}

void StubImage::setVersionNumber(const VersionNumber& version) {
    requireWindows();
    VersionInfo info = windowsVersion();
    info.setVersionNumbers(version);
    // The tree is written only after both texts are set, so a failing setText() leaves it
    // untouched.
    info.setText(kFileVersion, versionText(version));
    info.setText(kProductVersion, versionText(version));
    // Stored under the name that the first version resource already has, so it is replaced and no
    // second one is added; windowsVersion() has made sure that there is one.
    resources_->set(kResourceTypeVersion, resources_->names(kResourceTypeVersion)->begin()->first, info.bytes());
}

void StubImage::setVersionText(const std::string& key, const std::string& text) {
    requireWindows();
    VersionInfo info = windowsVersion();
    info.setText(key, text);
    resources_->set(kResourceTypeVersion, resources_->names(kResourceTypeVersion)->begin()->first, info.bytes());
}

Destination StubImage::destination() const {
    if (kind_ == Kind::posix)
        return readUtf8Destination(settingsField(kStubSettingsDestinationOffset, kUtf8DestinationRecordSize))
            .value_or(Destination{});
    using Reader = std::optional<Destination> (*)(std::span<const std::uint8_t>);
    // In order of preference: DESTINATION is consulted only when UTF8DESTINATION is absent or its
    // reader returns nothing.
    const std::pair<const char*, Reader> records[] = {{kUtf8DestinationResource, readUtf8Destination},
                                                      {kDestinationResource, readAnsiDestination}};
    for (const auto& [name, read] : records)
        if (const ResourceTree::Data* record = resources_->find(kResourceTypeData, Key::of(name)))
            if (std::optional<Destination> destination = read(record->bytes)) return *destination;
    return {};
}

bool StubImage::stepShown(Step step) const {
    if (kind_ == Kind::windows) return resources_->find(kResourceTypeDialog, Key::of(kTemplateNames[step])) != nullptr;
    return settingsField(kStubSettingsStepsOffset + step, 1)[0] != kStepSkipped;
}

std::uint8_t StubImage::jobs() const {
    if (kind_ == Kind::posix) return settingsField(kStubSettingsJobsOffset, 1)[0];
    const ResourceTree::Data* record = resources_->find(kResourceTypeData, Key::of(kJobsResource));
    // More lenient than setJobs(): a missing or short record gives a default here, not an error.
    return record && record->bytes.size() > kJobsOffset ? record->bytes[kJobsOffset] : kJobsForEveryProcessor;
}

PackageSettings StubImage::settings() const {
    if (kind_ == Kind::posix)
        return readSettingsRecord(settingsField(kStubSettingsSettingsOffset, kSettingsRecordMaximum));
    const ResourceTree::Data* record = resources_->find(kResourceTypeData, Key::of(kSettingsResource));
    return record ? readSettingsRecord(record->bytes) : PackageSettings{};
}

std::vector<GroupIconEntry> StubImage::icon() const {
    if (kind_ == Kind::posix) return {};
    const ResourceTree::Data* group = resources_->find(kResourceTypeGroupIcon, Key::of(kIconResource));
    return group ? readGroupIconRecord(group->bytes) : std::vector<GroupIconEntry>{};
}

std::optional<VersionInfo> StubImage::version() const {
    const ResourceTree::Names* versions = kind_ == Kind::windows ? resources_->names(kResourceTypeVersion) : nullptr;
    if (!versions || versions->empty() || versions->begin()->second.empty()) return std::nullopt;
    return VersionInfo(versions->begin()->second.begin()->second.bytes);
}

// Asks bytes_, which stays as read for a Windows stub, so changed settings do not affect the
// answer.
bool StubImage::isSigned() const { return kind_ == Kind::windows && PeImage(bytes_).isSigned(); }

void StubImage::checkLocatable(const std::vector<std::uint8_t>& image) {
    const std::uint32_t limit = MarkedExecutableParser::searchLimit(image);
    // Rounds up to the next possible marker position: with 512-byte steps 1000 becomes 1024, and
    // 1024 stays.
    const std::size_t padded = (image.size() + kMarkerAlignment - 1) / kMarkerAlignment * kMarkerAlignment;
    // Equality is refused too, as a marker starting at the limit lies outside the searched bytes.
    if (padded >= limit)
        fail("the stub is " + std::to_string(image.size()) + " bytes long; its archive would lie beyond the " +
             std::to_string(limit) + " bytes (" + std::to_string(limit / 1024) + " KiB) the self-extractor searches");
    // Only aligned offsets are tried, so a copy elsewhere is accepted. Adding on the left avoids a
    // subtraction that would wrap around for an image shorter than the marker.
    for (std::size_t candidate = 0; candidate + kMarkerLength <= image.size(); candidate += kMarkerAlignment)
        if (std::memcmp(image.data() + candidate, kMarker.bytes, kMarkerLength) == 0)
            fail("the stub holds a copy of the marker at offset " + std::to_string(candidate));
}

}  // namespace sfx
