// StubImage: a copy of a self-extractor stub, patched in place with the
// builder's settings (the destination setting and the steps switched off).
//
// The Windows stub keeps them in resources: the RT_RCDATA records
// "UTF8DESTINATION" and "DESTINATION" (destination_record.h) and the dialog
// templates CONFIRMATION, DESTINATION, PASSWORD, PROGRESS; a step is
// switched off by hiding its template.  The Linux stub keeps
// them in its settings record (front_end/sfx_stub/stub_settings.h).
#pragma once

#include "front_end/mksfx/pe_resources.h"
#include "front_end/sfx_stub/stub_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

class StubImage {
public:
    enum class Kind { windows, posix };

    // Takes the stub's bytes; throws un::exception (module "mksfx") when
    // they are no stub that this builder knows how to patch.
    explicit StubImage(std::vector<std::uint8_t> bytes);

    Kind kind() const { return kind_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    // Stores a folder code and, for kStoredPath, the path (UTF-8 text of at
    // most 259 characters) in every destination record of the stub.
    void setDestination(std::uint8_t code, const std::string& path = "");
    // Leaves the stub without a destination setting (the current folder):
    // the Windows stub's records are hidden.
    void removeDestination();
    void skipStep(Step step);
    // How many threads the stub's extraction may decode on (0: one for
    // every processor).
    void setJobs(std::uint8_t jobs);

    // Refuses a stub whose archive could not be found once the marker is
    // behind it: too large, or holding a copy of the marker at a 512-byte
    // boundary.
    void checkLocatable() const;

private:
    std::size_t settingsRecord() const;
    // Copies a record into the Windows stub's resource of that name.
    void store(const PeResources& resources, const char* name, const std::vector<std::uint8_t>& record);

    std::vector<std::uint8_t> bytes_;
    Kind kind_;
};

}  // namespace sfx
