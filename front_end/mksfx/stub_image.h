// StubImage: a copy of a self-extractor stub, patched in place with the
// builder's settings (the destination setting and the steps switched off).
//
// The Windows stub keeps them in resources: the RT_RCDATA "DESTINATION"
// and the dialog templates CONFIRMATION, DESTINATION, PASSWORD, PROGRESS;
// a step is switched off by hiding its template.  The Linux stub keeps
// them in its settings record (front_end/sfx_stub/stub_settings.h).
#pragma once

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

    // Stores a folder code and, for kStoredPath, the path (at most 259
    // characters).
    void setDestination(std::uint8_t code, const std::string& path = "");
    // Leaves the stub without a destination setting (the current folder).
    void removeDestination();
    void skipStep(Step step);

    // Refuses a stub whose archive could not be found once the marker is
    // behind it: too large, or holding a copy of the marker at a 512-byte
    // boundary.
    void checkLocatable() const;

private:
    std::size_t settingsRecord() const;

    std::vector<std::uint8_t> bytes_;
    Kind kind_;
};

}  // namespace sfx
