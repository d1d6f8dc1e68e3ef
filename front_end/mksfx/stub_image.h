// StubImage: a copy of a self-extractor stub with the builder's settings,
// and the settings a stub (or a self-extractor's stub part) carries.
//
// The Windows stub keeps them in resources: the RT_RCDATA records
// UTF8DESTINATION and DESTINATION (destination_record.h), JOBS
// (jobs_record.h) and SETTINGS (settings_record.h); the dialog templates
// CONFIRMATION, DESTINATION, PASSWORD, PROGRESS, a step switched off by
// leaving its template out; the group icon ICON, which its windows show
// too; the version resource.  Its resource section is rebuilt with them
// (pe_image.h).  The Linux stub keeps them in its settings record
// (front_end/sfx_stub/stub_settings.h), patched in place.
#pragma once

#include "front_end/mksfx/icon_file.h"
#include "front_end/mksfx/resource_tree.h"
#include "front_end/mksfx/version_info.h"
#include "front_end/sfx_stub/settings_record.h"
#include "front_end/sfx_stub/stub_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sfx {

inline constexpr char kIconResource[] = "ICON";

class StubImage {
public:
    enum class Kind { windows, posix };

    // Takes the stub's bytes; throws un::exception (module "mksfx") when
    // they are no stub that this builder knows how to patch.
    explicit StubImage(std::vector<std::uint8_t> bytes);

    Kind kind() const { return kind_; }
    // The stub with its settings: the Windows stub with its resource
    // section rebuilt, the Linux stub as patched.
    std::vector<std::uint8_t> bytes() const;

    // Stores a folder code and, for kStoredPath, the path (UTF-8 text of at
    // most 259 characters) in every destination record of the stub.
    void setDestination(std::uint8_t code, const std::string& path = "");
    // Leaves the stub without a destination setting (the current folder):
    // the Windows stub's records are left out.
    void removeDestination();
    void skipStep(Step step);
    // How many threads the stub's extraction may decode on (0: one for
    // every processor).
    void setJobs(std::uint8_t jobs);
    // A settings record (encodeSettingsRecord) of at most
    // kSettingsRecordMaximum bytes.
    void setSettings(const std::vector<std::uint8_t>& record);
    // Windows stub only (throws for the Linux stub): the icon's images as
    // the group icon, and the version resource's numbers and texts.
    void setIcon(const std::vector<IconImage>& images);
    void setVersionNumber(const VersionNumber& version);
    void setVersionText(const std::string& key, const std::string& text);

    // What the stub carries.  The destination of a stub without one is the
    // current folder; its path is in the ANSI code page when only
    // DESTINATION holds it.
    Destination destination() const;
    bool stepShown(Step step) const;
    std::uint8_t jobs() const;
    // Throws format::Exception for a damaged record, as the stubs do.
    PackageSettings settings() const;
    // Windows stub only: the group icon's images, the version resource
    // (nothing when there is none) and whether the stub is signed.
    std::vector<GroupIconEntry> icon() const;
    std::optional<VersionInfo> version() const;
    bool isSigned() const;

    // Refuses a stub image (as bytes() gives it) whose archive could not be
    // found once the marker is behind it: too large for the locator's
    // search, or holding a copy of the marker at a 512-byte boundary.
    static void checkLocatable(const std::vector<std::uint8_t>& image);

private:
    std::size_t settingsRecord() const;
    std::span<const std::uint8_t> settingsField(std::size_t offset, std::size_t length) const;
    void requireWindows() const;
    VersionInfo windowsVersion() const;

    std::vector<std::uint8_t> bytes_;  // as read; the Linux stub as patched
    Kind kind_;
    std::optional<ResourceTree> resources_;  // the Windows stub's, as patched
};

}  // namespace sfx
