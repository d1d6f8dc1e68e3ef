// morva5::ArchiveInfo: what the unpacker knows about the open archive.
#pragma once

#include <cstdint>
#include <string>

#include "engine/property.h"

namespace morva5 {

struct ArchiveInfo {
    // Clears what a scan accumulates; name, startOffset and kind stay.
    void reset() {
        expandedTotal.reset();
        progressShift = 0;
        encrypted = false;
    }

    // A byte count in the unit of the expansionTotal and progress events.
    std::uint32_t inProgressUnits(std::uint64_t bytes) const {
        return static_cast<std::uint32_t>(bytes >> progressShift);
    }

    // The archive file's path as passed to Unpacker::open.
    std::string name;
    // Offset of the archive inside its file; every offset stored in the
    // archive counts from here.
    std::uint32_t startOffset = 0;
    // The format kind (format kinds: 0 none, 5 Zip).
    std::uint32_t kind = 0;
    // Sum of the expanded sizes of all entries (at most 2^64 - 1).
    Property<std::uint64_t> expandedTotal;
    // The events carry 32-bit amounts: bytes shifted right by this much, the
    // least that makes the total fit, so that no listener sees a value wrap.
    unsigned progressShift = 0;
    // At least one entry has the encryption flag (general purpose bit 0).
    bool encrypted = false;
};

}  // namespace morva5
